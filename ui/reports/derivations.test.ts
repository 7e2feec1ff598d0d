import "./pinTimezone";
import { describe, expect, it } from "vitest";
import { buildOverview, classSlices } from "./overview";
import { BRANCHES, DAY, NEXT_DAY, RAW_SALES, SALES } from "./fixtures";
import { chartScaleTop, percentText, ratio } from "./figures";
import { inPeriod, periodBounds, presetPeriod } from "./period";
import { branchNameFor, lineNetsMinor, normalizeSaleRecord, paymentTypeLabel, receiptNumber, salesInPeriod, type SaleRecord } from "./saleRecord";
import { listSalesRows, salesCards, salesRow } from "./salesList";
import { listTurnover, turnoverFigures, turnoverRow } from "./turnover";
import { categoryRows, productRows, productStockState } from "./products";
import { filterEntries, methodRows, paymentCards, paymentEntries } from "./payments";
import { staffRows } from "./staff";
import { tableLabel, ticketRows, tableTimeText } from "./tickets";
import { stockStatus } from "./stock";
import { deliveryFigures, historyRows, listDeliveries, platformGroupOf } from "./delivery";
import { normalizePackage } from "../delivery/normalizePackage";
import type { Category } from "../catalog/records";

const sale = (over: Record<string, unknown>): SaleRecord =>
  normalizeSaleRecord({ id: "x", soldAt: "2026-03-14T09:00:00.000Z", ...over }) as SaleRecord;
const lines = (...totals: number[]) => totals.map((t, i) => ({ name: `L${i}`, qty: 1, unitMinor: t, lineMinor: t }));
const byId = (id: string) => SALES.find((s) => s.id === id)!;

describe("sale values", () => {
  it.each([
    ["100 lira with 10 off over 60 and 40", [6000, 4000], 1000, [5400, 3600]],
    ["3 × 33.33 with 10 lira off", [3333, 3333, 3333], 1000, [2999, 3000, 3000]],
    ["largest remainder takes the leftover kuruş", [100, 200], 100, [67, 133]],
    ["no discount", [500, 700], 0, [500, 700]],
    ["discount above the total stops at zero", [300], 500, [0]],
  ])("line nets: %s", (_, totals, discountMinor, nets) => {
    const s = sale({ grossMinor: totals.reduce((a, b) => a + b, 0), discountMinor, lines: lines(...totals) });
    expect(lineNetsMinor(s)).toEqual(nets);
  });

  it.each([
    [{ origin: "package", orderNumber: "TY-55", ref: "o1" }, "TY-55"],
    [{ origin: "package", orderNumber: "", ref: "o1" }, "o1"],
    [{ ref: "5f0c2a1e-77b4-4c1d-9e8f-00a1b2c3d4e5" }, "C3D4E5"],
  ])("receipt number of %o is %s", (over, expected) => {
    expect(receiptNumber(sale(over))).toBe(expected);
  });

  it.each([
    [[], "Belirtilmedi"],
    [[{ class: "qr" }], "Yemek Kartı"],
    [[{ class: "cash" }, { class: "cash" }], "Nakit"],
    [[{ class: "cash" }, { class: "card" }], "Karma"],
    [[{ class: "bilinmeyen" }], "Yemek Kartı"],
  ])("payments %o are labelled %s", (payments, label) => {
    expect(paymentTypeLabel(sale({ payments: payments.map((p) => ({ ...p, amountMinor: 100 })) }))).toBe(label);
  });

  it.each([
    ["", [BRANCHES[0]], "Moda"],
    ["", BRANCHES, "Belirsiz"],
    ["b2", BRANCHES, "Kadıköy"],
    ["gone", BRANCHES, "Belirsiz"],
  ])("branch %s of %o reads %s", (id, branches, name) => {
    expect(branchNameFor(id, branches)).toBe(name);
  });

  it("drops records without id or readable time and bad amounts", () => {
    expect(normalizeSaleRecord({ soldAt: "2026-03-14T09:00:00Z" })).toBeNull();
    expect(normalizeSaleRecord({ id: "a", soldAt: "dün" })).toBeNull();
    const s = sale({ grossMinor: -5, discountMinor: 1.5, lines: [{ name: "x", qty: 0 }, { name: "y", qty: 1, unitMinor: 100, lineMinor: 100 }] });
    expect([s.grossMinor, s.discountMinor, s.lines.length]).toEqual([0, 0, 1]);
  });
});

describe("periods", () => {
  it.each([
    ["today", "2026-03-15T10:00:00", "2026-03-15T00:00", "2026-03-15T23:59"],
    ["yesterday", "2026-03-01T10:00:00", "2026-02-28T00:00", "2026-02-28T23:59"],
    ["week", "2026-03-15T10:00:00", "2026-03-09T00:00", "2026-03-15T23:59"], // a Sunday
    ["week", "2026-03-09T10:00:00", "2026-03-09T00:00", "2026-03-09T23:59"], // a Monday
    ["month", "2026-03-15T10:00:00", "2026-03-01T00:00", "2026-03-15T23:59"],
  ] as const)("%s at %s runs %s – %s", (key, now, from, to) => {
    expect(presetPeriod(key, new Date(now))).toMatchObject({ from, to });
  });

  it("asks the server up to the last millisecond of the end minute, in UTC", () => {
    const bounds = periodBounds(DAY)!;
    expect([bounds.from.toISOString(), bounds.to.toISOString()]).toEqual(["2026-03-13T21:00:00.000Z", "2026-03-14T20:59:59.999Z"]);
    expect(periodBounds({ from: DAY.to, to: DAY.from })).toBeNull();
  });

  it("puts a sale at 23:59:40 in its day and one at 00:00:10 in the next", () => {
    expect(salesInPeriod(SALES, DAY).map((s) => s.id)).toEqual(["s-table", "s-quick", "r-1"]);
    expect(salesInPeriod(SALES, NEXT_DAY).map((s) => s.id)).toEqual(["package:o1"]);
    expect(inPeriod("2026-03-14T23:59:59", DAY)).toBe(true);
  });
});

describe("overview", () => {
  const all = { period: { from: "2026-03-14T00:00", to: "2026-03-15T23:59" }, branch: "", payClass: "" as const };

  it("nets refunds out of the total without counting them, and keeps them out of products and tables", () => {
    const o = buildOverview(SALES, all, BRANCHES);
    expect(o.totalMinor).toBe(8999 + 9000 + 5000 - 2500);
    expect(o.count).toBe(3);
    expect(o.items).toBe(3 + 6 + 2);
    expect(o.byClass).toEqual({ cash: 8999 + 4500 - 2500, card: 4500, online: 0, meal: 5000, cari: 0 });
    expect(o.products.find((p) => p.name === "Köfte")).toEqual({ name: "Köfte", qty: 1, amountMinor: 2999 });
    expect(o.categories.map((c) => c.name)).toEqual(["Ana Yemek", "İçecek", "Kategorisiz"]);
    expect(o.tables).toEqual([{ name: "=Masa 4", qty: 1, amountMinor: 8999 }]);
    expect(o.hours[12]).toEqual({ hour: 12, amountMinor: 8999, count: 1 });
    expect(o.hours[15]).toEqual({ hour: 15, amountMinor: -2500, count: 0 });
  });

  it.each([
    ["Moda", "", 8999 - 2500, 1],
    ["", "card", 9000, 1],
    ["", "meal", 5000, 1], // QR counts as a meal card
    ["Kadıköy", "cash", 9000, 1],
  ] as const)("branch %s and class %s give %i over %i sales", (branch, payClass, total, count) => {
    const o = buildOverview(SALES, { ...all, branch, payClass }, BRANCHES);
    expect([o.totalMinor, o.count]).toEqual([total, count]);
  });

  it("shares the ring over positive amounts only and shows 0 without any", () => {
    const slices = classSlices({ cash: 7500, card: 2500, online: 0, meal: -100, cari: 0 });
    expect(slices.map((s) => [s.label, s.share])).toEqual([["Nakit", 0.75], ["Kredi Kartı", 0.25], ["Yemek Kartı", 0]]);
    expect(classSlices({ cash: 0, card: 0, online: 0, meal: 0, cari: 0 })).toEqual([]);
  });

  it.each([
    [[0, -3], 4],
    [[7], 10],
    [[1], 1],
    [[1201], 2000],
    [[45.5], 50],
  ])("scale over %o ends at %i", (values, top) => {
    expect(chartScaleTop(values)).toBe(top);
  });

  it("gives 0 rather than NaN for ratios over nothing", () => {
    expect([ratio(5, 0), percentText(5, 0), salesCards([]).averageMinor]).toEqual([0, "0,0", 0]);
  });
});

describe("sales list", () => {
  const rows = SALES.map((s) => salesRow(s, BRANCHES));
  const filter = { period: { from: "2026-03-14T00:00", to: "2026-03-15T23:59" }, payment: "", branch: "", search: "", newestFirst: true };

  it("books a refund with subtotal 0 and net −paid, so it lowers the total", () => {
    const refund = rows.find((r) => r.id === "r-1")!;
    expect([refund.araToplamMinor, refund.indirimMinor, refund.netMinor, refund.durum]).toEqual([0, 0, -2500, "İade Edildi"]);
    expect(salesCards(rows)).toEqual({ totalMinor: 8999 + 9000 + 5000 - 2500, count: 4, averageMinor: (8999 + 9000 + 5000 - 2500) / 4, discountMinor: 2000 });
  });

  it.each([
    [{}, ["package:o1", "s-quick", "r-1", "s-table"]],
    [{ newestFirst: false }, ["s-table", "r-1", "s-quick", "package:o1"]],
    [{ search: "lahmacun" }, ["s-table"]],
    [{ search: "ÇAY".toLocaleLowerCase("tr-TR") }, ["s-quick"]],
    [{ payment: "Karma" }, ["s-quick"]],
    [{ branch: "Belirsiz" }, ["package:o1"]],
    [{ period: DAY }, ["s-quick", "r-1", "s-table"]],
  ])("filter %o lists %o", (over, ids) => {
    expect(listSalesRows(rows, { ...filter, ...over }).map((r) => r.id)).toEqual(ids);
  });
});

describe("turnover", () => {
  const rows = SALES.map((s) => turnoverRow(s, BRANCHES));

  it("shows a refund with gross and discount 0 and the paid-back amount as refund", () => {
    const refund = rows.find((r) => r.id === "R1FFEE01".slice(-6))!;
    expect(refund).toMatchObject({ grossMinor: 0, discountMinor: 0, refundMinor: 2500, netMinor: -2500, lines: [] });
    expect(refund.payments).toEqual([{ label: "Nakit", amountMinor: -2500 }]);
    const f = turnoverFigures(rows);
    expect([f.grossMinor, f.discountMinor, f.refundMinor, f.netMinor, f.count]).toEqual([24999, 2000, 2500, 20499, 4]);
    expect(f.payments.find((p) => p.label === "QR Ödeme")).toEqual({ label: "QR Ödeme", amountMinor: 5000, count: 1 });
    expect(f.hours.map((h) => h.hour)).toEqual([0, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23]);
  });

  it("filters by payment label and searches staff and products", () => {
    const base = { period: { from: "2026-03-14T00:00", to: "2026-03-15T23:59" }, branch: "", hall: "", payment: "", channel: "", staff: "", search: "" };
    expect(listTurnover(rows, { ...base, payment: "Kredi Kartı" }).map((r) => r.channel)).toEqual(["Hızlı Satış"]);
    expect(listTurnover(rows, { ...base, search: "döner" }).map((r) => r.channel)).toEqual(["Paket Servis"]);
    expect(listTurnover(rows, { ...base, staff: "Belirsiz" }).map((r) => r.channel)).toEqual(["Paket Servis"]);
  });
});

describe("products and categories", () => {
  const catalog = [
    { id: "c1", name: "Ana Yemek", description: "", products: [{ id: "p-Köfte", name: "Köfte", barcode: "869", stock: 4 }, { id: "p-Kebap", name: "Kebap", barcode: "", stock: null, active: false }] },
    { id: "c2", name: "Tatlı", description: "", products: [] },
  ] as unknown as Category[];

  it("keeps refunds out, splits branches and groups lines without an id by name", () => {
    const twoBranches = [...SALES, sale({ id: "s2", branchId: "b2", grossMinor: 3333, lines: [{ productId: "p-Köfte", name: "Köfte", qty: 1, unitMinor: 3333, lineMinor: 3333 }] })];
    const rows = productRows(twoBranches, catalog, BRANCHES);
    const kofte = rows.filter((r) => r.name === "Köfte").map((r) => [r.branch, r.qty, r.amount, r.stock, r.stockState, r.active]);
    expect(kofte).toEqual([["Moda", 1, 29.99, 4, "Normal", true], ["Kadıköy", 1, 33.33, 4, "Normal", true]]);
    const lahmacun = rows.find((r) => r.name === "Lahmacun")!;
    expect([lahmacun.category, lahmacun.active, lahmacun.hourly[12 - 8]]).toEqual(["Kategorisiz", false, 1]);
  });

  it.each([
    [null, null, "Takipsiz"],
    [0, 5, "Tükendi"],
    [3, null, "Normal"],
    [5, 5, "Kritik"],
    [15, 5, "Azaldı"],
    [16, 5, "Normal"],
  ])("product stock %s with minimum %s reads %s", (stock, min, state) => {
    expect(productStockState(stock, min)).toBe(state);
  });

  it("lists catalog categories first, unsold ones with zeros, sales-only ones as inactive", () => {
    const rows = categoryRows(SALES, catalog);
    expect(rows.map((r) => [r.name, r.qty, r.amount, r.active])).toEqual([
      ["Ana Yemek", 4, 109.99, true],
      ["Tatlı", 0, 0, true],
      ["Kategorisiz", 1, 30, false],
      ["İçecek", 6, 90, false],
    ]);
  });
});

describe("payments", () => {
  const entries = paymentEntries(SALES, BRANCHES);
  const all = { period: { from: "2026-03-14T00:00", to: "2026-03-15T23:59" }, branch: "", cls: "", salesType: "" as const };

  it("lowers the cash total by a cash refund and orders methods by class", () => {
    const rows = methodRows(filterEntries(entries, all), "", "", null);
    expect(rows.map((r) => [r.name, r.count, r.totalMinor])).toEqual([
      ["Nakit", 3, 8999 + 4500 - 2500],
      ["Kredi Kartı", 1, 4500],
      ["Ticket QR Kod", 1, 5000],
    ]);
    expect(methodRows(filterEntries(entries, all), "", "", { column: "total", descending: false }).map((r) => r.name)).toEqual(["Kredi Kartı", "Ticket QR Kod", "Nakit"]);
    expect(paymentCards(filterEntries(entries, { ...all, salesType: "hizli" }))).toEqual({ totalMinor: 9000, count: 2, averageMinor: 4500, cardOnlineShare: 50 });
    expect(paymentCards([])).toEqual({ totalMinor: 0, count: 0, averageMinor: 0, cardOnlineShare: 0 });
  });
});

describe("staff", () => {
  it("credits lines to their adder, else the closer; leaves delivery sales and refunds out", () => {
    const rows = Object.fromEntries(staffRows(SALES).map((r) => [r.name, r]));
    expect(Object.keys(rows).sort()).toEqual(["Ayşe", "Mehmet"]);
    expect(rows["Ayşe"]).toMatchObject({ actions: 3, products: 4, tickets: 2, sales: 113.99, cancelledQty: 2, cancelledAmount: 30, mainHall: "Salon" });
    expect(rows["Mehmet"]).toMatchObject({ actions: 2, products: 5, tickets: 2, sales: 30 + 36, net: 66 });
  });
});

describe("tickets", () => {
  it("builds a table ticket with its table time and leaves refunds and other sources out", () => {
    const [ticket] = ticketRows(SALES);
    expect(ticketRows(SALES)).toHaveLength(1);
    expect(ticket).toMatchObject({ number: "C3D4E5", table: "=Masa 4", hall: "Salon", minutes: 95, amount: 89.99, payment: "Nakit", guests: 3 });
    expect(tableTimeText(ticket.minutes)).toBe("1 sa 35 dk");
    expect(tableTimeText(59)).toBe("59 dk");
    expect([tableLabel("Bahçe / 3", "Bahçe"), tableLabel("Bahçe 3", "Bahçe"), tableLabel("", "Bahçe")]).toEqual(["3", "Bahçe 3", "—"]);
    expect(ticket.products.at(-1)).toMatchObject({ name: "Ayran", cancelled: true, addedAt: "11:30" });
  });
});

describe("stock", () => {
  it.each([
    [14, 10, "Azaldı"],
    [16, 10, "Normal"],
    [10, 10, "Kritik"],
    [0, 10, "Stok Yok"],
    [5, 0, "Normal"],
  ])("quantity %i with minimum %i reads %s", (qty, min, state) => {
    expect(stockStatus(qty, min)).toBe(state);
  });
});

describe("delivery reports", () => {
  const order = (over: Record<string, unknown>) =>
    normalizePackage({
      id: "o",
      orderNumber: "N1",
      orderDate: Date.UTC(2026, 2, 14, 9, 0),
      status: 4,
      totalPrice: 90,
      paymentMethod: 4,
      orderSource: { platform: "Trendyol", sourceApp: "TY Go" },
      client: { name: "Ali" },
      address: { address1: "Cad. 1", district: "Moda", city: "İstanbul" },
      products: [{ product: "p", count: 2, name: { tr: "Döner" }, price: 50 }],
      ...over,
    })!;

  it.each([
    [{ orderSource: { platform: "Trendyol", sourceApp: "Galaxy" } }, "getir"],
    [{ orderSource: { platform: "GETIR", sourceApp: "" } }, "getir"],
    [{ orderSource: { platform: "Yemek Sepeti", sourceApp: "" } }, "yemeksepeti"],
    [{ orderSource: { platform: "Manuel", sourceApp: "" } }, "manuel"],
  ])("%o is grouped as %s", (over, group) => {
    expect(platformGroupOf(order(over))).toBe(group);
  });

  it("counts cancelled orders but not their amounts, and lists only finished ones in the history", () => {
    const orders = [order({ id: "a" }), order({ id: "b", status: 5 }), order({ id: "c", status: 2, orderDate: Date.UTC(2026, 2, 14, 21, 0) })];
    const period = { from: "2026-03-14T00:00", to: "2026-03-14T23:59" };
    const rows = listDeliveries(orders, { period, platform: "", payment: "", status: "" });
    const f = deliveryFigures(rows);
    expect([f.count, f.amountMinor, f.averageMinor, f.delivered]).toEqual([2, 9000, 9000, 1]);
    expect(rows[0]).toMatchObject({ itemsMinor: 10000, discountMinor: 1000, amountMinor: 9000, payment: "Nakit" });
    expect(historyRows(orders, period).map((r) => [r.id, r.platform, r.address])).toEqual([
      ["a", "Trendyol", "Cad. 1, Moda, İstanbul"],
      ["b", "Trendyol", "Cad. 1, Moda, İstanbul"],
    ]);
  });
});

it("fixture stays readable", () => {
  expect(SALES).toHaveLength(RAW_SALES.length);
  expect(byId("s-quick").lines).toHaveLength(2);
});
