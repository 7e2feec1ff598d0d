// Rules that order entry derives from the catalog records.

import { roundMoney, type Category, type Product, type StockMode } from "./records";

export type SalesChannel = "table" | "quick" | "delivery";

/** The first product with that id, in category order. */
export function findProduct(categories: readonly Category[], productId: string): Product | undefined {
  for (const category of categories) {
    for (const product of category.products) {
      if (product.id === productId) return product;
    }
  }
  return undefined;
}

export function isVisibleIn(product: Product, channel: SalesChannel | string): boolean {
  if (product.active === false) return false;
  if (channel === "table") return product.showOnTable !== false;
  if (channel === "quick") return product.showInQuickSale !== false;
  return product.showInDelivery !== false;
}

/** Active categories with the products visible in the channel; empty categories are left out. */
export function categoriesForChannel(categories: readonly Category[], channel: SalesChannel): Category[] {
  const out: Category[] = [];
  for (const category of categories) {
    if (category.active === false) continue;
    const products = category.products.filter((product) => isVisibleIn(product, channel));
    if (products.length > 0) out.push({ ...category, products });
  }
  return out;
}

export function effectiveStockMode(product: Product): StockMode {
  if (product.stockMode !== undefined) return product.stockMode;
  if (product.stockItemId !== null) return "direct";
  if (product.stock !== null) return "none";
  return "recipe";
}

export function usesCountStock(product: Product): boolean {
  return product.stockMode === undefined && product.stockItemId === null && product.stock !== null;
}

/** Sold out ("Tükendi"): a kept count of 0. A null count means no limit. */
export function isSoldOut(product: Product): boolean {
  return product.stock === 0;
}

/** Order entry asks for exactly one side product; `sideRequired` is not consulted. */
export function requiresSide(product: Product): boolean {
  return product.sideProductIds.length > 0;
}

export function portionPrice(product: Product, portionId?: string | null): number {
  if (portionId) {
    const portion = product.portions.find((p) => p.id === portionId);
    if (portion) return portion.price;
  }
  return product.price;
}

/**
 * The unit price of an order line: the portion price, plus the chosen side
 * product's standard price when sides are charged "extra".
 */
export function unitPriceFor(product: Product, portionId?: string | null, sidePrice?: number | null): number {
  const base = portionPrice(product, portionId);
  if (product.sidePricing === "extra" && typeof sidePrice === "number" && Number.isFinite(sidePrice)) {
    return roundMoney(base + sidePrice);
  }
  return base;
}

/** The first non-empty picture among the products with that id, in category order. */
export function productImageUrl(categories: readonly Category[], productId: string): string | null {
  for (const category of categories) {
    for (const product of category.products) {
      if (product.id === productId && product.imageUrl) return product.imageUrl;
    }
  }
  return null;
}

/** Turkish lower case after trimming: how names are compared and searched. */
export function turkishKey(text: string): string {
  return text.trim().toLocaleLowerCase("tr-TR");
}
