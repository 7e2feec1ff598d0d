import { describe, expect, it } from "vitest";
import type { Zone } from "../layout";
import type { Ticket, TicketLine } from "../ticket";
import { applyDetails, billSheet, DISCOUNT_ABOVE_TEXT, DISCOUNT_INVALID_TEXT, durationText, GUESTS_TEXT, methodInUse, openGroups, tableMethods } from "./deskModel";
import { PAYMENT_METHODS } from "../paymentMethods";

const line = (id: string, qty: number, unitPrice = 10, over: Partial<TicketLine> = {}): TicketLine => ({
  id, productId: id, name: id, portionId: null, portionName: "", unitPrice, qty, removed: [], sideProductId: null, sideName: "", ...over,
});
const ticket = (lines: TicketLine[], over: Partial<Ticket> = {}): Ticket => ({ openedAt: "2026-12-16T09:00:00.000Z", lines, ...over });

describe("open tables", () => {
  const zones: Zone[] = [
    { id: "z1", name: "Salon", tables: [{ id: "a", name: "1", active: true }, { id: "b", name: "2", active: false }, { id: "c", name: "3", active: true }] },
    { id: "z2", name: "Bahçe", tables: [{ id: "d", name: "Bahçe 1", active: true }] },
  ];

  it("lists tickets per zone in layout order, also on inactive tables and on tables taken off the layout", () => {
    const groups = openGroups(zones, { gone: ticket([line("x", 1)]), d: ticket([line("y", 1)]), b: ticket([line("z", 1)]), a: ticket([line("w", 1)]) });
    expect(groups.map((g) => [g.zoneName, g.tables.map((t) => [t.tableId, t.label])])).toEqual([
      ["Salon", [["a", "Salon / 1"], ["b", "Salon / 2"]]],
      ["Bahçe", [["d", "Bahçe 1"]]],
      ["Diğer", [["gone", "Silinmiş masa"]]],
    ]);
    expect(openGroups(zones, {})).toEqual([]);
  });
});

describe("texts", () => {
  const at = Date.parse("2026-12-16T09:00:00.000Z");
  it.each([
    [null, 0, "—"],
    ["2026-12-16T09:00:00.000Z", 59 * 60_000, "59 dk"],
    ["2026-12-16T09:00:00.000Z", 125 * 60_000, "2 sa 5 dk"],
  ])("opened %j, %j ms later: %j", (openedAt, later, text) => {
    expect(durationText(openedAt, at + later)).toBe(text);
  });
});

describe("payment methods at the table", () => {
  const byIds = (ids: number[]) => PAYMENT_METHODS.filter((m) => ids.includes(m.id));
  it.each([
    [[4, 5, 32], 5, 5],
    [[5], 4, 5],
    [[], 5, 4],
    [[33, 7], 33, 7],
  ])("offered %j, chosen %j → %j", (ids, chosen, used) => {
    expect(methodInUse(chosen, tableMethods(byIds(ids)))).toBe(used);
  });
});

describe("Masa Detayı", () => {
  const t = ticket([line("a", 2, 50)], { openedBy: "Ali", cancelled: [{ id: "c", name: "Çay", qty: 1, unitPrice: 5, by: "Ali", at: "x" }] });
  it.each([
    [{ guests: "0", discount: "" }, GUESTS_TEXT],
    [{ guests: "2,5", discount: "" }, GUESTS_TEXT],
    [{ guests: "", discount: "-1" }, DISCOUNT_INVALID_TEXT],
    [{ guests: "", discount: "abc" }, DISCOUNT_INVALID_TEXT],
    [{ guests: "", discount: "100,01" }, DISCOUNT_ABOVE_TEXT],
  ])("refuses %j", (form, message) => {
    expect(applyDetails(t, { billRequested: false, ...form })).toEqual({ ok: false, message });
  });

  it("writes guests, the bill request and a discount read with thousands points, keeping the rest", () => {
    const big = ticket([line("a", 1, 2000)], { openedBy: "Ali" });
    expect(applyDetails(big, { guests: " 3 ", billRequested: true, discount: "1.234,50" })).toEqual({
      ok: true,
      ticket: { ...big, guests: 3, billRequested: true, discount: 1234.5 },
    });
    expect(applyDetails({ ...t, guests: 4, discount: 10 }, { guests: "", billRequested: false, discount: "" })).toEqual({ ok: true, ticket: t });
  });
});

describe("the bill", () => {
  it("is the open ticket with portion and side as choices, the removed names and the applied discount", () => {
    const t = ticket([line("a", 2, 50, { portionName: "Büyük", sideName: "Pilav", removed: ["Soğan"], note: "az pişmiş" })], { discount: 15 });
    const sheet = billSheet({ tableId: "a", name: "3", label: "Salon / 3", zoneName: "Salon", ticket: t }, new Date("2026-12-16T10:00:00.000Z"));
    expect(sheet).toMatchObject({
      siparisNo: "Salon / 3",
      durum: "Açık",
      siparisTuru: "Adisyon",
      platform: "Masa",
      kaynak: "Masa",
      siparisTarihi: "2026-12-16T09:00:00.000Z",
      indirim: 15,
      urunler: [{ ad: "a", adet: 2, birimFiyat: 50, secimler: [{ ad: "Büyük", fiyat: 0 }, { ad: "Yanında Pilav", fiyat: 0 }], cikarilan: ["Soğan"] }],
    });
    expect(sheet.urunler[0].not).toBeUndefined();
  });
});
