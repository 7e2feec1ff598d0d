// Money as users type it, as requests carry it and as screens show it.

/** The largest amount the server stores, in kuruş. */
export const MAX_MINOR = 2_147_483_647;

const LIRA = new Intl.NumberFormat("tr-TR", { style: "currency", currency: "TRY" });

// With a comma, points may only group thousands ("1.234,50"); without one, a point
// is the decimal point ("12.50", the form requests carry).
const WITH_COMMA = /^(\d{1,3}(?:\.\d{3})+|\d+)(?:,(\d{1,2}))?$/;
const WITHOUT_COMMA = /^(\d+)(?:\.(\d{1,2}))?$/;

/**
 * Kuruş of a typed or sent amount, or null when it is not an amount, has more than
 * two decimals, or is too large. Blanks and "₺" are ignored. A number is read with
 * two decimals.
 */
export function amountToMinor(input: string | number): number | null {
  const source = typeof input === "number" ? (Number.isFinite(input) ? input.toFixed(2) : "") : input;
  const text = source.replace(/[\s₺]+/g, "");
  const match = text.includes(",") ? WITH_COMMA.exec(text) : WITHOUT_COMMA.exec(text);
  if (!match) return null;
  const minor = Number(match[1].replace(/\./g, "")) * 100 + Number((match[2] ?? "").padEnd(2, "0"));
  return Number.isSafeInteger(minor) && minor <= MAX_MINOR ? minor : null;
}

/** The two-decimal text with a point that requests carry ("1234.50"). */
export function minorToAmountText(minor: number): string {
  const sign = minor < 0 ? "-" : "";
  const abs = Math.abs(Math.round(minor));
  return `${sign}${Math.floor(abs / 100)}.${String(abs % 100).padStart(2, "0")}`;
}

/** The amount text a request carries for a typed amount; unreadable input is sent as typed, for the server to refuse. */
export function normaliseAmountText(input: string): string {
  const minor = amountToMinor(input);
  return minor === null ? input.trim() : minorToAmountText(minor);
}

/** Kuruş of a lira amount (catalog, ticket and cart money). */
export function liraToMinor(amount: number): number {
  return Math.round(amount * 100);
}

// Lira amounts as the screens show them ("₺1.234,50").
export function formatLira(amount: number): string {
  return LIRA.format(amount);
}

export function formatMinor(minor: number): string {
  return LIRA.format(minor / 100);
}
