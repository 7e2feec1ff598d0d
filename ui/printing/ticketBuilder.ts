// Accumulates ESC/POS bytes for one paper of a given column width.

import { encodeText } from "./cp857";
import { textLength, wrapText } from "./wrap";

const ESC = 27;
const GS = 29;
const LF = 10;

/** UTF-8 bytes of a text (QR code data). */
export function utf8(text: string): number[] {
  return Array.from(new TextEncoder().encode(text));
}

export class TicketBuilder {
  readonly bytes: number[] = [];

  constructor(readonly width: number) {}

  raw(...values: readonly number[]): this {
    for (const v of values) this.bytes.push(v);
    return this;
  }

  line(text = ""): this {
    return this.raw(...encodeText(text), LF);
  }

  align(how: "center" | "left"): this {
    return this.raw(ESC, 97, how === "center" ? 1 : 0);
  }

  bold(on: boolean): this {
    return this.raw(ESC, 69, on ? 1 : 0);
  }

  size(doubleHeight: boolean): this {
    return this.raw(GS, 33, doubleHeight ? 1 : 0);
  }

  /** Model 2, error correction M, stored then printed, followed by an empty line. */
  qr(text: string, moduleSize: number): this {
    const data = utf8(text);
    const stored = data.length + 3;
    this.raw(GS, 40, 107, 4, 0, 49, 65, 50, 0);
    this.raw(GS, 40, 107, 3, 0, 49, 67, moduleSize);
    this.raw(GS, 40, 107, 3, 0, 49, 69, 49);
    this.raw(GS, 40, 107, stored & 0xff, (stored >> 8) & 0xff, 49, 80, 48, ...data);
    this.raw(GS, 40, 107, 3, 0, 49, 81, 48);
    return this.line();
  }

  rule(): this {
    return this.line("-".repeat(this.width));
  }

  center(text: string): this {
    this.align("center");
    for (const l of wrapText(text, this.width)) this.line(l);
    return this.align("left");
  }

  /** Left text (its leading spaces kept as an indent) and a right-aligned text on one line. */
  pair(left: string, right: string): this {
    const rightLength = textLength(right);
    const indent = /^ */.exec(left)![0];
    const [wrapped, ...rest] = wrapText(left, Math.max(1, this.width - rightLength - 1 - indent.length));
    const first = indent + wrapped;
    this.line(first + " ".repeat(Math.max(1, this.width - textLength(first) - rightLength)) + right);
    for (const l of rest) this.line(l);
    return this;
  }

  paragraph(text: string, indent = 0): this {
    const pad = " ".repeat(indent);
    for (const l of wrapText(text, Math.max(1, this.width - indent))) this.line(pad + l);
    return this;
  }
}
