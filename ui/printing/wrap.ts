// Word wrapping for fixed-width paper. Lengths count characters, not bytes.

const chars = (text: string): string[] => Array.from(text);

export function textLength(text: string): number {
  return chars(text).length;
}

export function wrapText(text: string, width: number): string[] {
  const w = Math.max(1, Math.floor(width));
  const out: string[] = [];
  for (const piece of text.split(/\r?\n/)) {
    const words = piece.split(/\s+/).filter((word) => word !== "");
    let current: string[] = [];
    for (const word of words) {
      let rest = chars(word);
      while (rest.length > w) {
        if (current.length > 0) {
          out.push(current.join(""));
          current = [];
        }
        out.push(rest.slice(0, w).join(""));
        rest = rest.slice(w);
      }
      if (current.length === 0) current = rest;
      else if (current.length + 1 + rest.length <= w) current = [...current, " ", ...rest];
      else {
        out.push(current.join(""));
        current = rest;
      }
    }
    out.push(current.join(""));
  }
  return out.length > 0 ? out : [""];
}
