export interface Block {
  type: "text" | "image" | "qr" | "feed" | "cut" | "drawer" | "unknown";
  text?: string;
  bold?: boolean;
  doubleHeight?: boolean;
  align?: "left" | "center";
  font?: "A" | "B";
  data?: unknown;
  width?: number;
  height?: number;
  /** QR codes: module size in dots and error correction level. */
  size?: number;
  level?: "L" | "M" | "Q" | "H";
}
export function decode(bytes: readonly number[]): Block[];
export function toLines(blocks: Block[]): string[];
export function toSvg(blocks: Block[], paperDots?: number): string;
export function cp857Char(byte: number): string;
export function paperDots(blocks: Block[]): number;
export function toPng(blocks: Block[]): Promise<Buffer>;
