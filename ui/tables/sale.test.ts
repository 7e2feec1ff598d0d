import fc from "fast-check";
import { describe, expect, it } from "vitest";
import type { Category, Product } from "../catalog/records";
import { amountToMinor } from "../core/money";
import { CARD_METHOD_ID, CASH_METHOD_ID, MIXED_METHOD_ID } from "./paymentMethods";
import { buildSaleRecord, buildTenders, MIXED_CASH_TEXT, tableSaleRequest, type SoldLine } from "./sale";

function product(id: string, name: string, price: number): Product {
  return {
    id, name, description: "", price, stock: null, portions: [], removables: [], sideProductIds: [],
    imageUrl: null, imageStatus: null, imageSource: null, imageLocked: false, autoImage: false,
    representative: false, imageFingerprint: null, imageRevision: 0, barcode: "", stockItemId: null,
  };
}

const catalog: Category[] = [
  { id: "c1", name: "Ana Yemek", description: "", products: [product("p1", "Adana", 250), product("p2", "Su", 0)] },
];

const line = (over: Partial<SoldLine>): SoldLine => ({ productId: "p1", name: "Adana", unitPrice: 250, qty: 1, ...over });

describe("tenders", () => {
  it.each([
    ["due 0 is one tender of 0.00", CASH_METHOD_ID, 0, "", [{ methodId: 4, amount: "0.00" }]],
    ["card takes the whole amount", CARD_METHOD_ID, 12345, "", [{ methodId: 5, amount: "123.45" }]],
    ["mixed 100 with 40 cash", MIXED_METHOD_ID, 10000, "40", [{ methodId: 4, amount: "40.00" }, { methodId: 5, amount: "60.00" }]],
    ["mixed reads thousands", MIXED_METHOD_ID, 200000, "1.234,50", [{ methodId: 4, amount: "1234.50" }, { methodId: 5, amount: "765.50" }]],
    ["mixed cash 40,50", MIXED_METHOD_ID, 10000, " 40,50 ", [{ methodId: 4, amount: "40.50" }, { methodId: 5, amount: "59.50" }]],
  ])("%s", (_, methodId, due, cash, tenders) => {
    expect(buildTenders(methodId, due, cash)).toEqual({ ok: true, tenders });
  });

  it.each([["100"], ["100,01"], ["0"], ["0,00"], [""], ["abc"], ["-5"], ["12,345"]])("mixed refuses cash part %j of 100", (cash) => {
    expect(buildTenders(MIXED_METHOD_ID, 10000, cash)).toEqual({ ok: false, message: MIXED_CASH_TEXT });
  });

  it("always gives tenders of at least 0 that add up to the amount due in kuruş", () => {
    fc.assert(
      fc.property(
        fc.integer({ min: 0, max: 100_000_000 }),
        fc.integer({ min: 0, max: 100_000_000 }),
        fc.constantFrom(CASH_METHOD_ID, CARD_METHOD_ID, MIXED_METHOD_ID, 9),
        fc.boolean(),
        (due, cash, methodId, comma) => {
          const text = comma ? `${Math.floor(cash / 100)},${String(cash % 100).padStart(2, "0")}` : (cash / 100).toFixed(2);
          const result = buildTenders(methodId, due, text);
          if (!result.ok) return methodId === MIXED_METHOD_ID && (cash <= 0 || cash >= due);
          const amounts = result.tenders.map((t) => amountToMinor(t.amount));
          const written = result.tenders.every((t) => /^\d+\.\d{2}$/.test(t.amount));
          return written && amounts.every((a) => a !== null && a >= 0) && amounts.reduce<number>((sum, a) => sum + (a ?? 0), 0) === due;
        },
      ),
    );
  });
});

describe("table sale request", () => {
  const lines: SoldLine[] = [
    line({ id: "l1", portionName: " Büyük ", removed: ["Soğan"], sideName: " Pilav ", addedBy: "Ali", addedAt: "2026-12-16T10:00:00Z" } as Partial<SoldLine>),
    line({ productId: "p2", name: "Su", unitPrice: 0, qty: 2 }),
    line({ productId: "gone", name: "Eski", unitPrice: 10.1, qty: 3 }),
  ];
  const request = tableSaleRequest({
    requestId: "r1",
    tableId: "t1",
    tableName: "Salon / 3",
    tenders: [{ methodId: 4, amount: "260.30" }],
    categories: catalog,
    lines,
    facts: { salonName: "Salon", guests: 2, openedAt: "2026-12-16T09:00:00Z", openedBy: "Ali", closedBy: "Veli", discountMinor: 2000 },
  });

  it("records every line in kuruş with its category, and the ticket's facts", () => {
    expect(request).toMatchObject({ kind: "SALE", source: "table", requestId: "r1", stock: { saleId: "r1", ref: "t1" } });
    expect(request.sale).toEqual({
      tableName: "Salon / 3",
      salonName: "Salon",
      guests: 2,
      openedAt: "2026-12-16T09:00:00Z",
      openedBy: "Ali",
      closedBy: "Veli",
      discountMinor: 2000,
      lines: [
        { productId: "p1", name: "Adana", categoryId: "c1", categoryName: "Ana Yemek", qty: 1, unitMinor: 25000, portion: "Büyük", removed: ["Soğan"], side: "Pilav", addedBy: "Ali", addedAt: "2026-12-16T10:00:00Z" },
        { productId: "p2", name: "Su", categoryId: "c1", categoryName: "Ana Yemek", qty: 2, unitMinor: 0, portion: "", removed: [], side: "" },
        { productId: "gone", name: "Eski", categoryId: "", categoryName: "", qty: 3, unitMinor: 1010, portion: "", removed: [], side: "" },
      ],
    });
  });

  it("keeps a zero-price line off the guest check, and sends none when only such lines remain", () => {
    expect(request.guestCheck).toEqual({
      tableName: "Salon / 3",
      openedAt: "2026-12-16T09:00:00Z",
      discountMinor: 2000,
      lines: [
        { name: "Adana - Büyük", quantity: 1, grossTotalMinor: 25000 },
        { name: "Eski", quantity: 3, grossTotalMinor: 3030 },
      ],
    });
    const free = tableSaleRequest({ requestId: "r2", tableId: "t1", tableName: "3", tenders: [], categories: catalog, lines: [lines[1]], facts: {} });
    expect(free.guestCheck).toBeUndefined();
    expect(free.sale.lines).toHaveLength(1);
  });

  it("carries cancellations and an account customer only when there are any", () => {
    const plain = buildSaleRecord(catalog, [], { discountMinor: -5, cancelled: [] });
    expect(plain).toEqual({ discountMinor: 0, lines: [] });
    const withAll = buildSaleRecord(catalog, [], {
      customer: { id: "cu1", name: "Ayşe" },
      cancelled: [{ id: "x", name: "Çay", qty: 2, unitPrice: 12.5, by: "Ali", at: "2026-12-16T10:00:00Z" }],
    });
    expect(withAll).toMatchObject({ customerName: "Ayşe", cariCustomerId: "cu1", cancelled: [{ name: "Çay", qty: 2, unitMinor: 1250, by: "Ali", at: "2026-12-16T10:00:00Z" }] });
  });
});
