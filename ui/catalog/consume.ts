// Stock consumption lines sent with a sale: what the server takes out of the
// stock book for each sold product and its side product.

import type { Category, StockMode, StockUnit } from "./records";
import { STOCK_UNITS } from "./records";
import { effectiveStockMode, findProduct, turkishKey } from "./rules";
import { positiveQuantityText } from "./quantity";

/** The parts of a ticket line or cart line that consumption needs. */
export interface ConsumableLine {
  productId: string;
  qty: number;
  portionId?: string | null;
  removed?: readonly string[];
  sideProductId?: string | null;
}

export interface ConsumeOverride {
  stockItemId: string;
  amount: string;
  unit: StockUnit;
}

export interface StockConsumeLine {
  productKey: string;
  qty: number;
  mode: StockMode;
  portionFactor: string;
  removedItemIds: string[];
  overrides?: ConsumeOverride[];
}

export function buildConsumeLines(
  categories: readonly Category[],
  lines: readonly ConsumableLine[],
): StockConsumeLine[] {
  const out: StockConsumeLine[] = [];
  for (const line of lines) {
    const product = findProduct(categories, line.productId);
    if (!product || !Number.isInteger(line.qty) || line.qty < 1) continue;

    const portion = line.portionId ? product.portions.find((p) => p.id === line.portionId) : undefined;
    const removedNames = new Set((line.removed ?? []).map(turkishKey));
    const removedItemIds = new Set<string>();
    for (const removable of product.removables) {
      if (removable.active === false || removable.stockItemId === null) continue;
      if (removedNames.has(turkishKey(removable.name))) removedItemIds.add(removable.stockItemId);
    }
    const consume: StockConsumeLine = {
      productKey: product.id,
      qty: line.qty,
      mode: effectiveStockMode(product),
      portionFactor: positiveQuantityText(portion?.factor) ?? "1",
      removedItemIds: [...removedItemIds],
    };
    const overrides: ConsumeOverride[] = [];
    for (const override of portion?.overrides ?? []) {
      const amount = positiveQuantityText(override.amount);
      if (amount !== null && STOCK_UNITS.includes(override.unit)) {
        overrides.push({ stockItemId: override.stockItemId, amount, unit: override.unit });
      }
    }
    if (overrides.length > 0) consume.overrides = overrides;
    out.push(consume);

    const side = line.sideProductId ? findProduct(categories, line.sideProductId) : undefined;
    if (side) {
      out.push({
        productKey: side.id,
        qty: line.qty,
        mode: effectiveStockMode(side),
        portionFactor: "1",
        removedItemIds: [],
      });
    }
  }
  return out;
}
