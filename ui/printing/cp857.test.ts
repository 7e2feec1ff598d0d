import { describe, expect, it } from "vitest";
import { encodeText } from "./cp857";

describe("code page 857 conversion", () => {
  it.each([
    ["Çiğ köfte", [128, 105, 167, 32, 107, 148, 102, 116, 101]],
    ["ÇçĞğİıÖöŞşÜü", [128, 135, 166, 167, 152, 141, 153, 148, 158, 159, 154, 129]],
    ["éâäàêëèïîÄÉôûù", [130, 131, 132, 133, 136, 137, 138, 139, 140, 142, 144, 147, 150, 151]],
    ["₺", [84, 76]],
    ["★·–—‘’“”×…", [42, 46, 45, 45, 39, 39, 34, 34, 120, 46, 46, 46]],
    ["a\u00a0b", [97, 32, 98]],
    ["€", [63]],
    ["😀", [63]],
    ["ß", [63]],
  ])("%j → %j", (text, bytes) => {
    expect(encodeText(text)).toEqual(bytes);
  });

  it("turns control characters in text into spaces so they cannot drive the printer", () => {
    expect(encodeText("a\u001bp\u0000<\u001dV\n\t\u007fz")).toEqual([97, 32, 112, 32, 60, 32, 86, 32, 32, 32, 122]);
  });
});
