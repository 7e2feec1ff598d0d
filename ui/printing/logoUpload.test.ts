import { describe, expect, it } from "vitest";
import { contentBox, fitLogo, prepareLogo, scaledSize } from "./logoUpload";
import { LOGO_PREFIX, MAX_LOGO_LENGTH, normalizeReceiptLayout } from "./printerRecords";

function picture(width: number, height: number, dark: (x: number, y: number) => boolean) {
  const data = new Uint8ClampedArray(width * height * 4);
  for (let y = 0; y < height; y++)
    for (let x = 0; x < width; x++) {
      const i = (y * width + x) * 4;
      const v = dark(x, y) ? 20 : 255;
      data.set([v, v, v, 255], i);
    }
  return data;
}

describe("logo upload", () => {
  it("crops a 1000 × 200 logo with a white border to its content and stores at most 384 wide", () => {
    const data = picture(1000, 200, (x, y) => x >= 100 && x < 900 && y >= 50 && y < 150);
    const box = contentBox(data, 1000, 200);
    expect(box).toEqual({ x: 98, y: 48, width: 804, height: 104 });
    expect(scaledSize(box.width, box.height)).toEqual({ width: 384, height: 50 });
    expect(scaledSize(100, 3)).toEqual({ width: 100, height: 3 });
    expect(scaledSize(2000, 1)).toEqual({ width: 384, height: 1 });
    // Content at the edge is not widened past the picture; a blank picture is kept whole.
    expect(contentBox(picture(10, 10, (x, y) => x === 0 && y === 9), 10, 10)).toEqual({ x: 0, y: 7, width: 3, height: 3 });
    expect(contentBox(picture(4, 3, () => false), 4, 3)).toEqual({ x: 0, y: 0, width: 4, height: 3 });
  });

  it("shrinks a picture until its data URL survives the stored limit, or refuses it", () => {
    // A busy photo: the encoded length grows with the area.
    const busy = (w: number) => LOGO_PREFIX + "A".repeat(w * w * 6);
    const url = fitLogo(busy, 384)!;
    expect(url.length).toBeLessThan(MAX_LOGO_LENGTH);
    expect(normalizeReceiptLayout({ logo: url }).logo).toBe(url);
    const widths: number[] = [];
    expect(fitLogo((w) => (widths.push(w), LOGO_PREFIX + "A".repeat(MAX_LOGO_LENGTH)), 384)).toBeNull();
    expect(Math.min(...widths)).toBeGreaterThan(1);
    expect(fitLogo(() => LOGO_PREFIX + "AA", 300)).toBe(LOGO_PREFIX + "AA");
  });

  it.each([
    [new File(["x"], "logo.jpg", { type: "image/jpeg" }), "Yalnızca PNG dosyası yükleyin."],
    [new File([new Uint8Array(2 * 1024 * 1024 + 1)], "logo.png", { type: "image/png" }), "Logo dosyası en fazla 2 MB olabilir."],
  ])("refuses %s before reading it", async (file, text) => {
    await expect(prepareLogo(file)).rejects.toThrow(text);
  });
});
