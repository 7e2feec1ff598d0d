// The kitchen ticket of a table: the units not yet sent, each with the line's
// current details (a note written after adding still reaches the kitchen).

import type { OrderSheet, SheetProduct } from "../../delivery/orderSheet";
import type { TicketLine } from "../ticket";

/**
 * Pairs the buffered unit counts with the current lines. A line that is gone
 * is not on the bill and is not cooked; a line lowered elsewhere sends at most
 * what it still holds.
 */
export function kitchenItems(current: readonly TicketLine[], units: ReadonlyMap<string, number>): TicketLine[] {
  const out: TicketLine[] = [];
  for (const line of current) {
    const n = Math.min(units.get(line.id) ?? 0, line.qty);
    if (n > 0) out.push({ ...line, qty: n });
  }
  return out;
}

function sheetProduct(line: TicketLine): SheetProduct {
  const product: SheetProduct = { id: line.id, ad: line.name, adet: line.qty, birimFiyat: line.unitPrice };
  const choices = [line.portionName, line.sideName ? `Yanında ${line.sideName}` : "", line.note ? `Not: ${line.note}` : ""]
    .filter((text) => text !== "")
    .map((ad) => ({ ad, fiyat: 0 }));
  if (choices.length > 0) product.secimler = choices;
  if (line.removed.length > 0) product.cikarilan = [...line.removed];
  return product;
}

export function kitchenSheet(tableId: string, label: string, items: readonly TicketLine[], now: Date): OrderSheet {
  return {
    id: `${tableId}-${now.getTime()}`,
    siparisNo: label,
    durum: "Yeni",
    siparisTarihi: now.toISOString(),
    platform: "Masa",
    musteriAdi: "",
    adres: "",
    siparisTuru: "Masa Siparişi",
    odemeTuru: "",
    kaynak: "Masa",
    urunler: items.map(sheetProduct),
    indirim: 0,
    teslimatUcreti: 0,
  };
}

export function kitchenTitle(label: string): string {
  return `${label} · yeni sipariş`;
}
