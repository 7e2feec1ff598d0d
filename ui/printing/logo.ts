// The receipt logo as a 1-bit raster picture (GS v 0).

import type { PaperWidth } from "./printerRecords";

export const MAX_LOGO_HEIGHT = 240;

/** Widest logo in dots: 70 % of the printable width, a multiple of 8 (264 on 58 mm, 400 on 80 mm). */
export function maxLogoWidth(paperWidth: PaperWidth): number {
  return Math.floor(((paperWidth === 58 ? 384 : 576) * 0.7) / 8) * 8;
}

export interface LogoGeometry {
  scaledWidth: number;
  scaledHeight: number;
  canvasWidth: number;
  canvasHeight: number;
  left: number;
}

/** Size and position of a picture on the logo canvas; pictures are never enlarged. */
export function logoGeometry(width: number, height: number, paperWidth: PaperWidth): LogoGeometry {
  const scale = Math.min(1, maxLogoWidth(paperWidth) / width, MAX_LOGO_HEIGHT / height);
  const scaledWidth = width * scale;
  const scaledHeight = height * scale;
  const canvasWidth = Math.max(8, Math.ceil(scaledWidth / 8) * 8);
  const canvasHeight = Math.max(1, Math.round(scaledHeight));
  return { scaledWidth, scaledHeight, canvasWidth, canvasHeight, left: Math.floor((canvasWidth - Math.round(scaledWidth)) / 2) };
}

/** RGBA pixels (as in ImageData) to the raster command; dark pixels print. */
export function rasterFromPixels(pixels: { data: ArrayLike<number>; width: number; height: number }): number[] {
  const { data, width, height } = pixels;
  const rowBytes = Math.ceil(width / 8);
  const out = [29, 118, 48, 0, rowBytes & 0xff, rowBytes >> 8, height & 0xff, height >> 8];
  for (let y = 0; y < height; y++) {
    for (let b = 0; b < rowBytes; b++) {
      let byte = 0;
      for (let bit = 0; bit < 8; bit++) {
        const x = b * 8 + bit;
        if (x >= width) continue;
        const i = (y * width + x) * 4;
        if (0.299 * data[i] + 0.587 * data[i + 1] + 0.114 * data[i + 2] < 160) byte |= 0x80 >> bit;
      }
      out.push(byte);
    }
  }
  out.push(10);
  return out;
}

function loadImage(src: string): Promise<HTMLImageElement> {
  return new Promise((resolve, reject) => {
    const image = new Image();
    image.onload = () => resolve(image);
    image.onerror = () => reject(new Error("Logo okunamadı."));
    image.src = src;
  });
}

/** Raster bytes of the stored logo, or null when it cannot be read or drawn (the receipt then prints without it). */
export async function rasterizeLogo(dataUrl: string, paperWidth: PaperWidth): Promise<number[] | null> {
  try {
    const image = await loadImage(dataUrl);
    if (!image.naturalWidth || !image.naturalHeight) return null;
    const g = logoGeometry(image.naturalWidth, image.naturalHeight, paperWidth);
    const canvas = document.createElement("canvas");
    canvas.width = g.canvasWidth;
    canvas.height = g.canvasHeight;
    const context = canvas.getContext("2d");
    if (!context) return null;
    context.fillStyle = "#ffffff";
    context.fillRect(0, 0, g.canvasWidth, g.canvasHeight);
    context.imageSmoothingEnabled = true;
    context.drawImage(image, g.left, 0, Math.round(g.scaledWidth), g.canvasHeight);
    return rasterFromPixels(context.getImageData(0, 0, g.canvasWidth, g.canvasHeight));
  } catch {
    return null;
  }
}
