// Count stock: products without a stock item or mode whose `stock` is a count
// are counted down when ordered and up when units are taken off again.

import type { Category } from "./records";
import { findProduct, usesCountStock } from "./rules";

export interface StockDelta {
  productId: string;
  delta: number;
}

export type CountStockResult = "ok" | "short";

/**
 * Deltas for a change of `change` units of a product (−1 when a unit is
 * added, positive when units are taken off) and of its chosen side product.
 */
export function countStockDeltas(
  categories: readonly Category[],
  productId: string,
  change: number,
  sideProductId?: string | null,
): StockDelta[] {
  if (!Number.isInteger(change) || change === 0) return [];
  const out: StockDelta[] = [];
  for (const id of sideProductId ? [productId, sideProductId] : [productId]) {
    const product = findProduct(categories, id);
    if (product && usesCountStock(product)) out.push({ productId: id, delta: change });
  }
  return out;
}

/** Sums deltas per product, dropping zero sums and ids that keep no count. */
function sumDeltas(categories: readonly Category[], deltas: readonly StockDelta[]): Map<string, number> {
  const sums = new Map<string, number>();
  for (const { productId, delta } of deltas) {
    if (!Number.isInteger(delta) || delta === 0) continue;
    const product = findProduct(categories, productId);
    if (!product || product.stock === null) continue;
    sums.set(productId, (sums.get(productId) ?? 0) + delta);
  }
  for (const [id, sum] of sums) if (sum === 0) sums.delete(id);
  return sums;
}

/**
 * Applies deltas to a category list. "short" (and no change) when any count
 * would fall below 0; `categories` is null when there was nothing to apply.
 */
export function applyCountStockTo(
  categories: readonly Category[],
  deltas: readonly StockDelta[],
): { result: CountStockResult; categories: Category[] | null } {
  const sums = sumDeltas(categories, deltas);
  if (sums.size === 0) return { result: "ok", categories: null };
  for (const category of categories) {
    for (const product of category.products) {
      const sum = sums.get(product.id);
      if (sum !== undefined && product.stock !== null && product.stock + sum < 0) {
        return { result: "short", categories: null };
      }
    }
  }
  const next = categories.map((category) => ({
    ...category,
    products: category.products.map((product) => {
      const sum = sums.get(product.id);
      return sum === undefined || product.stock === null ? product : { ...product, stock: product.stock + sum };
    }),
  }));
  return { result: "ok", categories: next };
}

/**
 * Deltas that count sold units (and their sides) off the kept counts, each
 * product's sum limited to what its count still holds: a count stops at 0.
 */
export function soldStockDeltas(
  categories: readonly Category[],
  lines: readonly { productId: string; qty: number; sideProductId?: string | null }[],
): StockDelta[] {
  const sums = new Map<string, number>();
  for (const line of lines) {
    for (const { productId, delta } of countStockDeltas(categories, line.productId, -line.qty, line.sideProductId)) {
      sums.set(productId, (sums.get(productId) ?? 0) + delta);
    }
  }
  const out: StockDelta[] = [];
  for (const [productId, sum] of sums) {
    const held = findProduct(categories, productId)?.stock ?? 0;
    const delta = Math.max(sum, -held);
    if (delta !== 0) out.push({ productId, delta });
  }
  return out;
}
