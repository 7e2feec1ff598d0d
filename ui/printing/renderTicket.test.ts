import { describe, expect, it } from "vitest";
import type { OrderSheet } from "../delivery/orderSheet";
import { renderTicket } from "./renderTicket";
import { decode, toLines } from "./tools/escposView.mjs";
import { deliveryReceipt, layoutFor, LOGO_BYTES, tableSheet } from "./testSheets";
import type { PrinterRole, ReceiptLayout } from "./printerRecords";

const printer = { openDrawer: true, autoCut: true };

function paper(sheet: OrderSheet, role: PrinterRole, layout: Partial<ReceiptLayout> = {}, title = "Köşe") {
  return toLines(decode(renderTicket(sheet, layoutFor(80, layout), printer, title, role, LOGO_BYTES)));
}
const has = (lines: string[], part: string) => lines.some((l) => l.includes(part));

describe("receipt layout", () => {
  it("starts with the printer set-up, the drawer pulse and the logo, and ends with feed and cut", () => {
    const bytes = renderTicket(deliveryReceipt(), layoutFor(58, { fontSize: "small" }), printer, "", "receipt", LOGO_BYTES);
    expect(bytes.slice(0, 18)).toEqual([27, 64, 28, 46, 27, 116, 13, 27, 77, 1, 29, 33, 0, 27, 112, 0, 60, 120]);
    expect(bytes.slice(-7)).toEqual([27, 100, 4, 29, 86, 66, 3]);
    const lines = toLines(decode(bytes));
    expect(lines).toContain("B C|VELMOR POS");
    expect(lines.find((l) => l.startsWith("   |---"))).toBe(`   |${"-".repeat(42)}`);
  });

  it.each([
    ["a delivery receipt", deliveryReceipt(), "receipt", ["[drawer]", "[logo", "KÖŞE", "Tel: 0212", "Sipariş No", "Platform", "Şükrü", "Ara Toplam", "Ödeme", "Müşteri Notu", "[qr https://", "Afiyet", "* VELMOR POS *"], []],
    ["a table bill", tableSheet(), "receipt", ["BHC|Bahçe / Masa 3", "İndirim", "TOPLAM"], ["[logo", "KÖŞE", "Tel: 0212", "Sipariş No", "Ara Toplam", "Müşteri Notu", "[qr", "Afiyet", "VELMOR POS", "Platform"]],
    ["a kitchen ticket", deliveryReceipt(), "kitchen", ["MUTFAK FİŞİ", "BH |2 x Izgara", "   + Büyük", "Platform", "Müşteri Notu"], ["[drawer]", "[logo", "TL", "TOPLAM", "Şükrü", "[qr", "Afiyet"]],
  ] as const)("%s prints what it must and nothing else", (_, sheet, role, present, absent) => {
    const lines = paper(sheet, role);
    for (const part of present) expect(has(lines, part), part).toBe(true);
    for (const part of absent) expect(has(lines, part), part).toBe(false);
  });

  it("prints the table label after the kind line on a table kitchen ticket", () => {
    const lines = paper(tableSheet(), "kitchen");
    expect(lines.slice(0, 3)).toEqual(["B C|MUTFAK FİŞİ", "  C|Masa Siparişi Fişi", "BHC|Bahçe / Masa 3"]);
  });

  it("honours the show-flags and the font size", () => {
    const lines = paper(deliveryReceipt(), "receipt", {
      showPlatform: false, showPhone: false, showAddress: false, showNote: false, showPayment: false, showPromo: false, showLogo: false, footerNote: "",
    });
    for (const part of ["Platform", "0532", "Bağdat", "Müşteri Notu", "Ödeme", "VELMOR POS", "[logo", "Afiyet"]) expect(has(lines, part), part).toBe(false);
    const large = renderTicket(tableSheet(), layoutFor(80, { fontSize: "large" }), printer, "", "receipt", null);
    expect(large.slice(0, 13)).toEqual([27, 64, 28, 46, 27, 116, 13, 27, 77, 0, 29, 33, 1]);
    expect(large.filter((b, i) => b === 29 && large[i + 1] === 33 && large[i + 2] === 0)).toHaveLength(0);
  });

  it("counts extras once per line and never prints a negative total", () => {
    const sheet: OrderSheet = {
      ...tableSheet(), platform: "Paket", indirim: 0,
      urunler: [{ id: "x", ad: "Tost", adet: 2, birimFiyat: 10, ekstralar: [{ ad: "Kaşar", fiyat: 5 }], secimler: [{ ad: "Büyük", fiyat: 7 }] }],
    };
    expect(has(paper(sheet, "receipt"), "Ara Toplam                              25,00 TL")).toBe(true);
    expect(paper({ ...sheet, indirim: 100 }, "receipt")).toContain(`BH |TOPLAM${" ".repeat(35)}0,00 TL`);
  });

  it("leaves out a QR code for a link that is not http(s) or too long for a code", () => {
    for (const faturaUrl of ["ftp://x", "javascript:alert(1)", `https://x.test/${"a".repeat(3000)}`]) {
      expect(has(paper({ ...deliveryReceipt(), faturaUrl }, "receipt"), "[qr")).toBe(false);
    }
  });

  it("keeps text from outside from becoming printer commands", () => {
    const sheet: OrderSheet = {
      ...deliveryReceipt(),
      musteriAdi: "Ali\u001b@\u001dV\u0041",
      musteriNotu: "\u001bp\u0000\u003c\u0078",
      urunler: [{ id: "x", ad: "Çay\u001dV\u0042", adet: 1, birimFiyat: 1, not: "sıcak\u001bi" }],
    };
    const blocks = decode(renderTicket(sheet, layoutFor(80), { openDrawer: false, autoCut: false }, "", "receipt", null));
    expect(blocks.filter((b) => b.type === "cut" || b.type === "drawer" || b.type === "unknown")).toEqual([]);
  });
});
