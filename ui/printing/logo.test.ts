import { describe, expect, it } from "vitest";
import { logoGeometry, maxLogoWidth, rasterFromPixels } from "./logo";

describe("logo raster", () => {
  it("fits pictures into the paper without enlarging them", () => {
    expect([maxLogoWidth(58), maxLogoWidth(80)]).toEqual([264, 400]);
    expect(logoGeometry(1000, 200, 80)).toMatchObject({ canvasWidth: 400, canvasHeight: 80, left: 0 });
    expect(logoGeometry(100, 1000, 58)).toMatchObject({ scaledWidth: 24, canvasWidth: 24, canvasHeight: 240 });
    expect(logoGeometry(21, 5, 80)).toMatchObject({ canvasWidth: 24, canvasHeight: 5, left: 1 });
    expect(logoGeometry(3, 1, 80)).toMatchObject({ canvasWidth: 8, canvasHeight: 1, left: 2 });
  });

  it("packs dark pixels into bytes, first pixel in the highest bit, by luminance", () => {
    // One row of 10 pixels: black, white, mid grey (luminance 150 prints), light grey (170 does not), then red.
    const colours = [[0, 0, 0], [255, 255, 255], [150, 150, 150], [170, 170, 170], [255, 0, 0], [0, 0, 0], [255, 255, 255], [0, 0, 0], [255, 255, 255], [0, 0, 0]];
    const data = colours.flatMap((c) => [...c, 255]);
    expect(rasterFromPixels({ data, width: 10, height: 1 })).toEqual([29, 118, 48, 0, 2, 0, 1, 0, 0b10101101, 0b01000000, 10]);
  });
});
