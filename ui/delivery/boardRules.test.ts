import { describe, expect, it } from "vitest";
import { ageText, chipCounts, invoiceSale, listRows, menuChoice, statusButtonText, statusTone, turkishMobile } from "./boardRules";
import { normalizePackage } from "./normalizePackage";
import { toPackageRow, type PackageRow } from "./orderSheet";
import { platformPayload } from "./fixtures";
import type { PlatformKey } from "./platforms";

const NOW = Date.UTC(2025, 2, 14, 16, 0);
const minutesAgo = (m: number) => new Date(NOW - m * 60_000).toISOString();

function row(id: string, platform: PlatformKey, statusId: number, extra: Partial<PackageRow> = {}): PackageRow {
  return { id, siparisNo: id, platform, musteriAdi: "Ayşe", adres: "Bağdat Cad.", siparisZamani: minutesAgo(5), toplamTutar: 100, urunSayisi: 1, statusId, ...extra };
}

describe("the board's list", () => {
  const rows = [
    row("g1", "GetirYemek", 0, { ilce: "Kadıköy", siparisZamani: minutesAgo(30) }),
    row("g2", "GetirYemek", 4),
    row("t1", "Trendyol", 2, { siparisZamani: minutesAgo(1) }),
    row("m1", "Manuel", 1, { musteriAdi: "İsmail Işık", telefon: "0532 111 22 33" }),
    row("y1", "Yemeksepeti", 3, { status: "İptal edildi", statusId: undefined }),
  ];

  it.each([
    ["Tümü", "", ["t1", "m1", "g1"]],
    ["GetirYemek", "", ["g1"]],
    ["Tümü", "getiryemek", ["g1"]], // the key is searched, not the label
    ["Tümü", "  KADIKÖY ", ["g1"]],
    ["Tümü", "ismail ışık", ["m1"]],
    ["Tümü", "111 22", ["m1"]],
    ["Trendyol", "kadıköy", []],
  ] as const)("%s / %j", (platform, search, ids) => {
    expect(listRows(rows, platform, search).map((r) => r.id)).toEqual(ids);
  });

  it("counts only unfinished orders on the chips", () => {
    expect(chipCounts(rows)).toEqual({ Tümü: 3, GetirYemek: 1, Trendyol: 1, Yemeksepeti: 0, MigrosYemek: 0, Manuel: 1 });
  });
});

describe("ages and labels", () => {
  it.each([
    [0.5, "Az önce"],
    [59, "59 dk önce"],
    [75, "1 sa 15 dk önce"],
    [1439, "23 sa 59 dk önce"],
    [2 * 1440, "12.03.2025"],
    [-10, "Az önce"],
  ])("%s minutes: %s", (m, text) => {
    expect(ageText(minutesAgo(m), NOW)).toBe(text);
  });

  it("shows minutes on open orders only", () => {
    expect(statusButtonText(row("a", "Manuel", 0, { siparisZamani: minutesAgo(12) }), NOW)).toBe("Onay Bekliyor 12 dk");
    expect(statusButtonText(row("a", "Manuel", 4), NOW)).toBe("Teslim Edildi");
  });

  it.each([
    ["iptal edildi", "red"],
    ["teslim edildi", "green"],
    ["HAZIRLANIYOR", "blue"],
    ["yolda", "blue"],
    ["Sipariş onay aşaması", "orange"],
  ])("chip tone of %s", (text, tone) => expect(statusTone(text)).toBe(tone));
});

describe("the status menu", () => {
  it.each([
    ["Trendyol", 2, 5, "drawer"], // a cancellation needs the platform's reason
    ["Trendyol", 0, 5, "change"], // rejection before approval needs none
    ["Manuel", 2, 5, "change"],
    ["GetirYemek", 1, 2, "change"],
    ["GetirYemek", 1, 1, "close"],
  ] as const)("%s in %d choosing %d", (platform, from, to, what) => {
    expect(menuChoice(row("x", platform, from), to)).toBe(what);
  });
});

describe("Turkish mobile numbers", () => {
  it.each([
    ["0532 111 22 33", "05321112233"],
    ["+90 532 111 22 33", "05321112233"],
    ["0090 532 111 2233", "05321112233"],
    ["5321112233", "05321112233"],
    ["905321112233", "05321112233"],
    ["0212 111 22 33", null],
    ["532 111 22 3", null],
    ["", null],
    [null, null],
  ])("%j → %j", (input, out) => expect(turkishMobile(input)).toBe(out));
});

describe("the sale handed to the invoice prompt", () => {
  const money = (lines: ReadonlyArray<{ quantity: number; unitPrice: number }>) => Math.round(lines.reduce((s, l) => s + l.quantity * l.unitPrice, 0) * 100) / 100;

  it("gives the difference to a lower total as discount", () => {
    const payload = { ...platformPayload(), totalPrice: 230, products: [{ id: "p", count: 2, name: { tr: "Dürüm" }, price: 125, optionPrice: 0 }] };
    const sale = invoiceSale(normalizePackage(payload)!);
    expect(sale.lines).toEqual([{ name: "Dürüm", quantity: 2, unitPrice: 125 }]);
    expect(sale.discount).toBe(20);
    expect(sale.phone).toBe("05320000000");
    expect(sale.saleId).toBe("ord-1");
  });

  it("keeps extras and a platform fee as lines, so the invoice adds up to what was paid", () => {
    const order = normalizePackage(platformPayload())!; // 2 × (150 + 20) with a 15 extra, an Ayran, total 500
    const sale = invoiceSale(order);
    expect(sale.lines).toEqual([
      { name: "Burger", quantity: 2, unitPrice: 170 },
      { name: "Cheddar", quantity: 1, unitPrice: 15 },
      { name: "Ayran", quantity: 1, unitPrice: 25 },
      { name: "Teslimat Ücreti", quantity: 1, unitPrice: 120 },
    ]);
    expect(money(sale.lines) - sale.discount).toBe(order.totalPrice);
  });

  it("adds up when a unit price had to be rounded", () => {
    const payload = { ...platformPayload(), totalPrice: 100, products: [{ id: "p", count: 3, name: { tr: "Çay" }, price: 33.33, optionPrice: 0 }] };
    const sale = invoiceSale(normalizePackage(payload)!);
    expect(Math.round((money(sale.lines) - sale.discount) * 100) / 100).toBe(100);
  });
});

it("builds rows that the list reads", () => {
  const r = toPackageRow(normalizePackage(platformPayload())!);
  expect(listRows([r], "Trendyol", "kadıköy")).toHaveLength(1);
});
