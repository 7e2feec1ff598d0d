// Small helpers the report derivations share.
import { lowerTr } from "../delivery/packageText";

/** a ÷ b, or 0 when there is nothing to divide by (never NaN on screen). */
export const ratio = (a: number, b: number): number => (b === 0 || !Number.isFinite(b) ? 0 : a / b);

/** Share in percent with one decimal and a comma ("12,5"). */
export const percentText = (part: number, whole: number): string => (Math.round(ratio(part, whole) * 1000) / 10).toFixed(1).replace(".", ",");

export const toLira = (minor: number): number => minor / 100;

/** Rounds a lira amount to kuruş. */
export const roundLira = (lira: number): number => Math.round(lira * 100) / 100;

/** Turkish lower case for searches. */
export const searchText = (value: string): string => lowerTr(value.trim());

/** Whether the (already lowered) query occurs in any of the texts. */
export function matchesSearch(query: string, texts: ReadonlyArray<string | null | undefined>): boolean {
  if (query === "") return true;
  return lowerTr(texts.filter(Boolean).join(" ")).includes(query);
}

/** The smallest 1, 2, 5 or 10 × 10^k at least the largest value; 4 when nothing is above zero. */
export function chartScaleTop(values: readonly number[]): number {
  const top = Math.max(0, ...values);
  if (top <= 0) return 4;
  const power = 10 ** Math.floor(Math.log10(top));
  for (const step of [1, 2, 5, 10]) if (step * power >= top) return step * power;
  return 10 * power;
}

/** Hours 8–22 plus every other hour that has something, in order. */
export function chartHours(hasValue: (hour: number) => boolean): number[] {
  const hours: number[] = [];
  for (let h = 0; h < 24; h++) if ((h >= 8 && h <= 22) || hasValue(h)) hours.push(h);
  return hours;
}

export const hourLabel = (hour: number): string => `${String(hour).padStart(2, "0")}:00`;

/** Distinct non-empty values, sorted by Turkish rules. */
export function distinctSorted(values: Iterable<string>): string[] {
  return [...new Set([...values].filter((v) => v !== ""))].sort((a, b) => a.localeCompare(b, "tr-TR"));
}

export const byAmountDesc = <T extends { amountMinor: number }>(a: T, b: T): number => b.amountMinor - a.amountMinor;
