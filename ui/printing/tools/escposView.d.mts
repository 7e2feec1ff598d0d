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
}
export function decode(bytes: readonly number[]): Block[];
export function toLines(blocks: Block[]): string[];
export function toSvg(blocks: Block[], paperDots?: number): string;
