// Stock quantities are fixed-point values with six fractional digits, held as
// a count of millionths so that sums never pick up binary rounding.

const SCALE = 1_000_000n;
const QUANTITY_PATTERN = /^(\d{1,12})(?:\.(\d{0,6}))?$/;

/**
 * Reads a quantity: a number (taken with six decimals) or a text (trimmed,
 * comma as decimal point, one leading plus removed). Null when it is not a
 * non-negative value with at most 12 integer and 6 fractional digits.
 */
export function parseQuantity(value: unknown): bigint | null {
  let text: string;
  if (typeof value === "number") {
    if (!Number.isFinite(value) || value < 0) return null;
    text = value.toFixed(6);
  } else if (typeof value === "string") {
    text = value.trim().replace(",", ".");
    if (text.startsWith("+")) text = text.slice(1);
  } else {
    return null;
  }
  const match = QUANTITY_PATTERN.exec(text);
  if (match === null) return null;
  const fraction = (match[2] ?? "").padEnd(6, "0");
  return BigInt(match[1]) * SCALE + BigInt(fraction);
}

/** Writes millionths as decimal text without trailing zeros: 1.5, 2, 0.125. */
export function formatQuantity(micro: bigint): string {
  const sign = micro < 0n ? "-" : "";
  const abs = micro < 0n ? -micro : micro;
  const whole = abs / SCALE;
  const fraction = (abs % SCALE).toString().padStart(6, "0").replace(/0+$/, "");
  return fraction === "" ? `${sign}${whole}` : `${sign}${whole}.${fraction}`;
}

/** A positive quantity as decimal text, or null when it is zero or unreadable. */
export function positiveQuantityText(value: unknown): string | null {
  const micro = parseQuantity(value);
  return micro !== null && micro > 0n ? formatQuantity(micro) : null;
}
