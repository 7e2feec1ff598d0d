// Text to printer bytes for a code page 857 (Turkish) printer.

const REPLACEMENTS: Readonly<Record<string, string>> = {
  "₺": "TL",
  "★": "*",
  "·": ".",
  "–": "-",
  "—": "-",
  "‘": "'",
  "’": "'",
  "“": '"',
  "”": '"',
  "×": "x",
  "…": "...",
  "\u00a0": " ",
};

const CP857: Readonly<Record<string, number>> = {
  Ç: 128, ü: 129, é: 130, â: 131, ä: 132, à: 133, ç: 135, ê: 136, ë: 137, è: 138, ï: 139, î: 140, ı: 141,
  Ä: 142, É: 144, ô: 147, ö: 148, û: 150, ù: 151, İ: 152, Ö: 153, Ü: 154, Ş: 158, ş: 159, Ğ: 166, ğ: 167,
};

const QUESTION_MARK = 63;
const SPACE = 32;

/**
 * Bytes of a text. Control characters (ESC, GS, line feeds, …) in text become
 * spaces: text from customers and platforms must never reach the printer as a
 * command that cuts the paper or opens the drawer.
 */
export function encodeText(text: string): number[] {
  const bytes: number[] = [];
  for (const original of text) {
    const replaced = REPLACEMENTS[original] ?? original;
    for (const ch of replaced) {
      const code = ch.codePointAt(0)!;
      if (code < 32 || code === 127) bytes.push(SPACE);
      else if (code < 128) bytes.push(code);
      else bytes.push(CP857[ch] ?? QUESTION_MARK);
    }
  }
  return bytes;
}
