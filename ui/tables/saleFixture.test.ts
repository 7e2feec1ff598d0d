// The collect bodies the server tests use: what this interface builds from the same
// sale must be what the server accepts, and its sums must refuse what the server refuses.
import { readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";
import type { Category } from "../catalog/records";
import { amountToMinor } from "../core/money";
import { appliedDiscountMinor, buildGuestCheck, buildSaleRecord, grossMinor, type SaleLine, type SaleRecord, type SoldLine, type Tender } from "./sale";

interface Body {
  source: string;
  tenders: Tender[];
  sale: SaleRecord;
  guestCheck?: { tableName: string; lines: unknown[]; discountMinor: number };
}
const fixture = JSON.parse(readFileSync(join(dirname(fileURLToPath(import.meta.url)), "../../fixtures/collect-bodies.json"), "utf8")) as {
  valid: Array<{ name: string; body: Body }>;
  invalid: Array<{ name: string; body: Body; message: string }>;
};

/** The ticket lines and catalog a sale record was made from. */
function origins(lines: SaleLine[]): { sold: SoldLine[]; categories: Category[] } {
  const categories: Category[] = [];
  for (const line of lines) {
    let category = categories.find((c) => c.id === line.categoryId);
    if (!category) categories.push((category = { id: line.categoryId, name: line.categoryName, description: "", products: [] }));
    category.products.push({ id: line.productId } as Category["products"][number]);
  }
  const sold = lines.map((l) => ({ productId: l.productId, name: l.name, portionName: l.portion, unitPrice: l.unitMinor / 100, qty: l.qty, removed: l.removed, sideName: l.side, addedBy: l.addedBy, addedAt: l.addedAt }));
  return { sold, categories };
}

const tenderSum = (tenders: Tender[]) => tenders.reduce((sum, t) => sum + (amountToMinor(t.amount) ?? NaN), 0);

describe("valid collect bodies", () => {
  it.each(fixture.valid.map((v) => [v.name, v.body] as const))("%s: built the same way here", (_, body) => {
    const { sold, categories } = origins(body.sale.lines);
    const { lines: _lines, discountMinor, cancelled, ...facts } = body.sale;
    const cancels = cancelled?.map((c) => ({ id: c.at, name: c.name, qty: c.qty, unitPrice: c.unitMinor / 100, by: c.by, at: c.at }));
    const rebuilt = buildSaleRecord(categories, sold, { ...facts, discountMinor, cancelled: cancels });
    expect(rebuilt).toEqual(body.sale);
    const gross = grossMinor(sold);
    expect(tenderSum(body.tenders)).toBe(gross - appliedDiscountMinor(gross, discountMinor));
    expect(body.tenders.every((t) => /^\d+\.\d{2}$/.test(t.amount))).toBe(true);
    const check = buildGuestCheck(body.sale.tableName ?? "", undefined, sold, discountMinor);
    if (body.guestCheck) expect(check).toMatchObject({ lines: body.guestCheck.lines, discountMinor: body.guestCheck.discountMinor });
    else expect(body.source === "quick" || check === null).toBe(true);
  });
});

describe("invalid collect bodies", () => {
  const sums = fixture.invalid.filter((v) => v.message === "Ödemelerin toplamı satış tutarını tutmuyor.");
  it.each(sums.map((v) => [v.name, v.body] as const))("%s: the sums disagree here too", (_, body) => {
    const gross = body.sale.lines.reduce((sum, l) => sum + l.qty * l.unitMinor, 0);
    expect(tenderSum(body.tenders)).not.toBe(gross - body.sale.discountMinor);
  });
});
