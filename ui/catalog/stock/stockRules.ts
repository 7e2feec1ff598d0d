// Stock rules the pages show and check: card states, unit conversion,
// recipe line costs and the refusals of the stock dialogs.

import type { StockUnit } from "../records";
import { parseQuantity } from "../quantity";
import type { MovementType, RecipeLine, StockCard } from "./stockBook";

export type StockState = "Stok Yok" | "Kritik" | "Azaldı" | "Normal";

export function stockState(card: Pick<StockCard, "qty" | "min">): StockState {
  if (card.qty <= 0) return "Stok Yok";
  if (card.qty < card.min) return "Kritik";
  if (card.qty === card.min) return "Azaldı";
  return "Normal";
}

/** The "Düşük / Kritik" lists: some left, at most the minimum. */
export const isLow = (card: Pick<StockCard, "qty" | "min">) => card.qty > 0 && card.qty <= card.min;

const KIND: Record<StockUnit, { kind: string; factor: bigint }> = {
  kg: { kind: "mass", factor: 1000n },
  g: { kind: "mass", factor: 1n },
  lt: { kind: "volume", factor: 1000n },
  ml: { kind: "volume", factor: 1n },
  adet: { kind: "count", factor: 1n },
};

/** Millionths of `to` in an amount of millionths of `from`, or null across kinds. */
export function convertMicro(micro: bigint, from: StockUnit, to: StockUnit): bigint | null {
  if (KIND[from].kind !== KIND[to].kind) return null;
  return (micro * KIND[from].factor) / KIND[to].factor;
}

/**
 * Cost of a recipe line in lira: the amount in the card's unit times the
 * card's unit cost in kuruş, the fraction of a kuruş dropped; null when the
 * amount does not read or the units cannot be converted.
 */
export function recipeLineCost(amount: unknown, lineUnit: StockUnit, cardUnit: StockUnit, cardUnitCost: number): number | null {
  const micro = parseQuantity(amount);
  if (micro === null || !Number.isFinite(cardUnitCost)) return null;
  const converted = convertMicro(micro, lineUnit, cardUnit);
  if (converted === null) return null;
  const kurus = (BigInt(Math.round(cardUnitCost * 100)) * converted) / 1_000_000n;
  return Number(kurus) / 100;
}

/** Sum of a product's line costs; lines whose cost cannot be told count as 0. */
export function recipeCost(lines: readonly RecipeLine[], cards: readonly StockCard[]): number {
  let kurus = 0;
  for (const line of lines) {
    const card = cards.find((c) => c.id === line.stockItemId);
    if (!card) continue;
    const cost = recipeLineCost(line.amount, line.unit ?? card.unit, card.unit, card.unitCost);
    if (cost !== null) kurus += Math.round(cost * 100);
  }
  return kurus / 100;
}

/** Gross margin in percent, never below 0; 0 when the price is 0. */
export function marginPercent(price: number, cost: number): number {
  if (price <= 0) return 0;
  return Math.max(0, Math.round(((price - cost) / price) * 100 * 1000) / 1000);
}

// ---- dialog refusals -------------------------------------------------------------

export function ingredientCardRefusal(draft: { name: string; min: number; unitCost: number; saleConsumption?: number }): string | null {
  const consumption = draft.saleConsumption ?? 1;
  if (draft.name.trim() === "" || !(draft.min >= 0) || !(draft.unitCost >= 0) || !(consumption > 0)) return "Geçerli stok kartı bilgilerini gir.";
  return null;
}

export function countedCardRefusal(draft: { productKey: string | null; qty: number; min: number }): string | null {
  if (!draft.productKey) return "Satış ürününü seç.";
  if (!Number.isInteger(draft.qty) || draft.qty < 0 || !(draft.min >= 0)) return "Stok ve minimum adet 0 veya daha büyük tam sayı olmalı.";
  return null;
}

/** A typed cost: empty is none; otherwise it must read (comma as decimal point) as a finite number of at least 0. */
export function readTypedCost(text: string): number | null | "invalid" {
  const trimmed = text.trim();
  if (trimmed === "") return null;
  const value = Number(trimmed.replace(",", "."));
  return Number.isFinite(value) && value >= 0 ? value : "invalid";
}

export function movementRefusal(
  card: Pick<StockCard, "qty"> | undefined,
  type: MovementType,
  qtyText: string,
  costText: string,
): string | null {
  const micro = parseQuantity(qtyText);
  if (!card || micro === null) return "Geçerli bir malzeme ve miktar gir.";
  const qty = Number(micro) / 1_000_000;
  if (type !== "SAYIM" && qty <= 0) return "Miktar sıfırdan büyük olmalı.";
  if (type === "CIKIS" && qty > card.qty) return "Mevcut stoktan fazla çıkış yapılamaz.";
  if (readTypedCost(costText) === "invalid") return "Birim maliyet geçersiz.";
  return null;
}

export function recipeAddRefusal(lines: readonly RecipeLine[], productId: string, stockItemId: string, amount: number): string | null {
  if (!stockItemId || !(amount > 0)) return "Geçerli stok malzemesi ve miktarı seç.";
  if (lines.some((l) => l.productId === productId && l.stockItemId === stockItemId)) return "Bu malzeme reçetede var. Miktarını tabloda düzenle.";
  return null;
}
