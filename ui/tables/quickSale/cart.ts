// The quick sale's cart and held sales: pure changes, kept only in the screen.

import type { Category, Product } from "../../catalog/records";
import { findProduct, requiresSide } from "../../catalog/rules";
import { amountToMinor, liraToMinor } from "../../core/money";
import { SHORT_TEXT, SIDE_MISSING_TEXT, TOO_MANY_TEXT } from "../orderEntry/orderActions";
import { lineFor, type Choice } from "../orderEntry/orderLines";
import { MAX_LINE_QTY, roundMoney, subtotal, type OrderedItem } from "../ticket";

export interface CartLine extends OrderedItem {
  /** The product's category name (the picture stand-in's symbol). */
  category: string;
}

/** A cart with the discount given to it; a held sale keeps both. */
export interface Cart {
  lines: CartLine[];
  /** Lira; never above the subtotal (lowered whenever the lines shrink). */
  discount: number;
}

export const EMPTY_CART: Cart = { lines: [], discount: 0 };

export const DISCOUNT_INVALID_TEXT = "Geçerli bir indirim tutarı girin.";

export function cartTotals(cart: Cart): { subtotal: number; discount: number; due: number } {
  const sub = subtotal(cart.lines);
  const discount = Math.min(cart.discount, sub);
  return { subtotal: sub, discount, due: roundMoney(sub - discount) };
}

export function unitCount(lines: readonly CartLine[]): number {
  return lines.reduce((n, line) => n + line.qty, 0);
}

function withLines(cart: Cart, lines: CartLine[]): Cart {
  return { lines, discount: Math.min(cart.discount, subtotal(lines)) };
}

/** Units of a product in the cart and the held sales, as the product or as a side. */
function unitsTaken(productId: string, carts: readonly Cart[]): number {
  let n = 0;
  for (const cart of carts) {
    for (const line of cart.lines) {
      if (line.productId === productId) n += line.qty;
      if (line.sideProductId === productId) n += line.qty;
    }
  }
  return n;
}

/** One more unit of the product and its side fits the kept counts, given every cart. */
function stockAllows(catalog: readonly Category[], productId: string, sideId: string | null, carts: readonly Cart[]): boolean {
  const wanted = new Map<string, number>();
  for (const id of sideId ? [productId, sideId] : [productId]) wanted.set(id, (wanted.get(id) ?? 0) + 1);
  for (const [id, more] of wanted) {
    const stock = findProduct(catalog, id)?.stock ?? null;
    if (stock !== null && unitsTaken(id, carts) + more > stock) return false;
  }
  return true;
}

function sameOrder(a: CartLine, b: CartLine): boolean {
  return (
    a.productId === b.productId &&
    a.portionId === b.portionId &&
    a.sideProductId === b.sideProductId &&
    a.unitPrice === b.unitPrice &&
    a.removed.length === b.removed.length &&
    a.removed.every((name, i) => name === b.removed[i])
  );
}

export type CartChange = { ok: true; cart: Cart } | { ok: false; message: string };

/** Adds one unit with the choices; `held` are the held sales, whose units count against the stock too. */
export function addToCart(
  catalog: readonly Category[],
  cart: Cart,
  held: readonly Cart[],
  product: Product,
  choice: Choice,
  id: string,
): CartChange {
  if (requiresSide(product) && !choice.sideId) return { ok: false, message: SIDE_MISSING_TEXT };
  if (!stockAllows(catalog, product.id, choice.sideId, [cart, ...held])) return { ok: false, message: SHORT_TEXT };
  const made = lineFor(catalog, product, { ...choice, note: "" }, { id, addedBy: "", addedAt: "" });
  const category = catalog.find((c) => c.products.some((p) => p.id === product.id))?.name ?? "";
  const line: CartLine = { ...made, category };
  const index = cart.lines.findIndex((l) => sameOrder(l, line));
  if (index >= 0 && cart.lines[index].qty >= MAX_LINE_QTY) return { ok: false, message: TOO_MANY_TEXT };
  const lines = index < 0 ? [...cart.lines, line] : cart.lines.map((l, i) => (i === index ? { ...l, qty: l.qty + 1 } : l));
  return { ok: true, cart: withLines(cart, lines) };
}

/** "+" on a cart line: the same stock check as adding. */
export function raiseInCart(catalog: readonly Category[], cart: Cart, held: readonly Cart[], lineId: string): CartChange {
  const line = cart.lines.find((l) => l.id === lineId);
  if (!line) return { ok: true, cart };
  if (line.qty >= MAX_LINE_QTY) return { ok: false, message: TOO_MANY_TEXT };
  if (!stockAllows(catalog, line.productId, line.sideProductId, [cart, ...held])) return { ok: false, message: SHORT_TEXT };
  return { ok: true, cart: withLines(cart, cart.lines.map((l) => (l.id === lineId ? { ...l, qty: l.qty + 1 } : l))) };
}

/** "−" lowers by one, removing the line at one; "×" removes it at once. */
export function lowerInCart(cart: Cart, lineId: string): Cart {
  const lines = cart.lines.flatMap((l) => (l.id !== lineId ? [l] : l.qty > 1 ? [{ ...l, qty: l.qty - 1 }] : []));
  return withLines(cart, lines);
}

export function removeFromCart(cart: Cart, lineId: string): Cart {
  return withLines(cart, cart.lines.filter((l) => l.id !== lineId));
}

/**
 * Reads the "İndirim (TL)" field: empty is 0, otherwise a money amount (the one
 * money reader) not above the cart's subtotal. Null when refused.
 */
export function readDiscount(text: string, cart: Cart): number | null {
  if (text.trim() === "") return 0;
  const minor = amountToMinor(text);
  if (minor === null || minor > liraToMinor(subtotal(cart.lines))) return null;
  return minor / 100;
}
