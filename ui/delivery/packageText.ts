// Reading rules shared by every builder of delivery orders.

import { cleanText, isRecord } from "../core/storage";

/** Largest quantity of one product entry; anything above is treated as damaged input. */
export const MAX_QUANTITY = 999;
/** Most product entries (and lines) read from one order. */
export const MAX_PRODUCTS = 200;

export const isObject = isRecord;

/** Trimmed text cut to n characters; anything that is not a string gives "". */
export const clip = cleanText;

/** Like clip, but a finite number is taken as the text of its integer part. */
export function clipId(value: unknown, n: number): string {
  if (typeof value === "number" && Number.isFinite(value)) return clip(String(Math.trunc(value)), n);
  return clip(value, n);
}

/** Clipped text or null when empty. */
export function clipOrNull(value: unknown, n: number): string | null {
  const text = clip(value, n);
  return text === "" ? null : text;
}

export function isFiniteNumber(value: unknown): value is number {
  return typeof value === "number" && Number.isFinite(value);
}

/**
 * Money to two decimals, half up, with the machine epsilon against binary fractions (19.999 → 20, 0.1 + 0.2 → 0.3).
 * An amount too large to hold in cents is unreadable and gives 0, like one that is not a number.
 */
export function roundMoney(x: number): number {
  const cents = Math.round((x + Number.EPSILON) * 100);
  return Number.isFinite(cents) ? cents / 100 + 0 : 0;
}

/** A whole quantity within 1 … MAX_QUANTITY, or 0 when the value is not one. */
export function quantity(value: unknown): number {
  if (!isFiniteNumber(value)) return 0;
  const q = Math.floor(value);
  return q >= 1 && q <= MAX_QUANTITY ? q : 0;
}

/** True for a time in milliseconds that a date can hold (so it has an ISO text). */
export function isOrderTime(value: unknown): value is number {
  return isFiniteNumber(value) && !Number.isNaN(new Date(value).getTime());
}

/** Turkish lower case. */
export function lowerTr(text: string): string {
  return text.toLocaleLowerCase("tr-TR");
}

/**
 * Form of a platform name used only for matching: Turkish lower case with the
 * dotless ı folded to i and blanks removed, so "MIGROS", "Migros", "GETİR" and
 * "Yemek Sepeti" all match their platform.
 */
export function platformMatchKey(name: string): string {
  return lowerTr(name).replace(/ı/g, "i").replace(/i̇/g, "i").replace(/\s+/g, "");
}
