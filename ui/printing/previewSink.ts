// Draws a paper as a list of on-screen items instead of bytes, so the preview
// shows the same blocks in the same order under the same conditions as the print.

import type { PaperSink, PaperTexts } from "./renderTicket";
import { PROMO_TITLE } from "./renderTicket";

export type PreviewItem =
  | { kind: "text"; text: string; bold: boolean; big: boolean; center: boolean; indent: number }
  | { kind: "pair"; left: string; right: string; bold: boolean; big: boolean }
  | { kind: "rule" }
  | { kind: "qr" }
  | { kind: "logo" };

const TRY = new Intl.NumberFormat("tr-TR", { style: "currency", currency: "TRY" });

export const PREVIEW_TEXTS: PaperTexts = {
  money: (value) => TRY.format(Number.isFinite(value) ? value : 0),
  date: (iso) => {
    const time = typeof iso === "string" ? Date.parse(iso) : NaN;
    if (Number.isNaN(time)) return "—";
    return new Intl.DateTimeFormat("tr-TR", {
      timeZone: "Europe/Istanbul", day: "2-digit", month: "2-digit", year: "numeric", hour: "2-digit", minute: "2-digit",
    }).format(new Date(time));
  },
  promoTitle: PROMO_TITLE.replace(/\*/g, "★"),
};

export class PreviewSink implements PaperSink {
  readonly items: PreviewItem[] = [];
  private isBold = false;
  private isBig = false;
  private isCentered = false;

  // With the large font every line is already double height on paper; only the
  // blocks that stand out on a normal paper are shown bigger.
  constructor(readonly width: number, private readonly baseBig: boolean) {}

  raw(): this {
    return this;
  }

  logo(): void {
    this.items.push({ kind: "logo" });
  }

  line(text = ""): this {
    this.items.push({ kind: "text", text, bold: this.isBold, big: this.isBig, center: this.isCentered, indent: 0 });
    return this;
  }

  align(how: "center" | "left"): this {
    this.isCentered = how === "center";
    return this;
  }

  bold(on: boolean): this {
    this.isBold = on;
    return this;
  }

  size(doubleHeight: boolean): this {
    this.isBig = doubleHeight && !this.baseBig;
    return this;
  }

  qr(): this {
    this.items.push({ kind: "qr" });
    return this;
  }

  rule(): this {
    this.items.push({ kind: "rule" });
    return this;
  }

  center(text: string): this {
    this.isCentered = true;
    this.line(text);
    this.isCentered = false;
    return this;
  }

  pair(left: string, right: string): this {
    this.items.push({ kind: "pair", left, right, bold: this.isBold, big: this.isBig });
    return this;
  }

  paragraph(text: string, indent = 0): this {
    this.items.push({ kind: "text", text, bold: this.isBold, big: this.isBig, center: false, indent });
    return this;
  }
}
