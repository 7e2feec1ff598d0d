// A PNG chosen for the receipt: cropped to its content, at most 384 pixels
// wide, and small enough that the stored layout keeps it when read back.

import { LOGO_PREFIX, MAX_LOGO_LENGTH } from "./printerRecords";

export const LOGO_MAX_BYTES = 2 * 1024 * 1024;
export const LOGO_MAX_WIDTH = 384;

export const LOGO_TYPE_TEXT = "Yalnızca PNG dosyası yükleyin.";
export const LOGO_SIZE_TEXT = "Logo dosyası en fazla 2 MB olabilir.";
export const LOGO_UNREADABLE_TEXT = "Logo okunamadı.";
export const LOGO_NO_CANVAS_TEXT = "Logo işlenemedi.";
export const LOGO_FAILED_TEXT = "Logo yüklenemedi.";

// Below this width a logo says nothing on paper; a picture that still does
// not fit is refused instead of being stored and silently dropped on reading.
const SMALLEST_WIDTH = 48;
const SHRINK = 0.8;

export interface Box {
  x: number;
  y: number;
  width: number;
  height: number;
}

/** Smallest rectangle of content pixels (visible and not near-white), widened by 2 within the picture; the whole picture without content. */
export function contentBox(data: ArrayLike<number>, width: number, height: number): Box {
  let left = width;
  let top = height;
  let right = -1;
  let bottom = -1;
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const i = (y * width + x) * 4;
      const content = data[i + 3] > 12 && !(data[i] > 245 && data[i + 1] > 245 && data[i + 2] > 245);
      if (!content) continue;
      if (x < left) left = x;
      if (x > right) right = x;
      if (y < top) top = y;
      if (y > bottom) bottom = y;
    }
  }
  if (right < 0) return { x: 0, y: 0, width, height };
  const x = Math.max(0, left - 2);
  const y = Math.max(0, top - 2);
  return { x, y, width: Math.min(width - 1, right + 2) - x + 1, height: Math.min(height - 1, bottom + 2) - y + 1 };
}

/** Target size of the cropped picture: at most `maxWidth` wide, never enlarged, height in proportion (at least 1). */
export function scaledSize(width: number, height: number, maxWidth = LOGO_MAX_WIDTH): { width: number; height: number } {
  const w = Math.min(width, maxWidth);
  return { width: w, height: Math.max(1, Math.round((height * w) / width)) };
}

/**
 * Encodes at the largest width whose data URL is shorter than the stored
 * limit, shrinking step by step; null when even a small logo is too long.
 */
export function fitLogo(encode: (width: number) => string, width: number): string | null {
  for (let w = width; w >= Math.min(width, SMALLEST_WIDTH); w = Math.floor(w * SHRINK)) {
    const url = encode(w);
    if (url.startsWith(LOGO_PREFIX) && url.length < MAX_LOGO_LENGTH) return url;
    if (w <= 1) break;
  }
  return null;
}

function loadImage(src: string): Promise<HTMLImageElement> {
  return new Promise((resolve, reject) => {
    const image = new Image();
    image.onload = () => resolve(image);
    image.onerror = () => reject(new Error(LOGO_UNREADABLE_TEXT));
    image.src = src;
  });
}

function readAsDataUrl(file: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => (typeof reader.result === "string" ? resolve(reader.result) : reject(new Error(LOGO_UNREADABLE_TEXT)));
    reader.onerror = () => reject(new Error(LOGO_UNREADABLE_TEXT));
    reader.readAsDataURL(file);
  });
}

class LogoError extends Error {}

/** The stored form of an uploaded logo; throws one of the Turkish upload texts. */
export async function prepareLogo(file: File): Promise<string> {
  if (file.type !== "image/png") throw new LogoError(LOGO_TYPE_TEXT);
  if (file.size > LOGO_MAX_BYTES) throw new LogoError(LOGO_SIZE_TEXT);
  try {
    let image: HTMLImageElement;
    try {
      image = await loadImage(await readAsDataUrl(file));
    } catch {
      throw new LogoError(LOGO_UNREADABLE_TEXT);
    }
    if (!image.naturalWidth || !image.naturalHeight) throw new LogoError(LOGO_UNREADABLE_TEXT);
    const source = document.createElement("canvas");
    source.width = image.naturalWidth;
    source.height = image.naturalHeight;
    const sourceContext = source.getContext("2d");
    if (!sourceContext) throw new LogoError(LOGO_NO_CANVAS_TEXT);
    sourceContext.drawImage(image, 0, 0);
    const box = contentBox(sourceContext.getImageData(0, 0, source.width, source.height).data, source.width, source.height);
    const target = document.createElement("canvas");
    const targetContext = target.getContext("2d");
    if (!targetContext) throw new LogoError(LOGO_NO_CANVAS_TEXT);
    const encode = (maxWidth: number) => {
      const size = scaledSize(box.width, box.height, maxWidth);
      target.width = size.width;
      target.height = size.height;
      targetContext.clearRect(0, 0, size.width, size.height);
      targetContext.drawImage(source, box.x, box.y, box.width, box.height, 0, 0, size.width, size.height);
      return target.toDataURL("image/png");
    };
    const url = fitLogo(encode, Math.min(box.width, LOGO_MAX_WIDTH));
    if (url === null) throw new LogoError(LOGO_FAILED_TEXT);
    return url;
  } catch (error) {
    throw error instanceof LogoError ? error : new Error(LOGO_FAILED_TEXT);
  }
}
