import "./pinTimezone";
import { describe, expect, it } from "vitest";
import { csvText, num } from "./csv";
import { BRANCHES, CATALOG, ORDERS, SALES, STOCK_BOOK } from "./fixtures";
import { listSalesRows, salesCsv, salesRow } from "./salesList";
import { turnoverCsv, turnoverRow } from "./turnover";
import { staffCsv, staffRows } from "./staff";
import { ticketCsv, ticketRows } from "./tickets";
import { methodRows, paymentCsv, paymentEntries } from "./payments";
import { categoryCsv, categoryRows, productCsv, productRows } from "./products";
import { deliveryBreakdown, deliveryCsv, historyCsv, historyRows, listDeliveries } from "./delivery";
import { movementRows, movementsCsv, normalizeStockBook, stockCsv, stockRows } from "./stock";

const file = (...lines: string[]) => "\uFEFF" + lines.map((l) => l + "\r\n").join("");
const q = (...cells: string[]) => cells.map((c) => `"${c}"`).join(";");
const TWO_DAYS = { from: "2026-03-14T00:00", to: "2026-03-15T23:59" };
const DAY = { from: "2026-03-14T00:00", to: "2026-03-14T23:59" };

describe("the CSV writer", () => {
  it.each([
    ["=SUM(A1)", `"'=SUM(A1)"`],
    ["+90 532", `"'+90 532"`],
    ["-İade", `"'-İade"`],
    ["@ali", `"'@ali"`],
    ["\tgizli", `"'\tgizli"`],
    ["\rsatır", `"'\rsatır"`],
    ['Çift "tırnak"', `"Çift ""tırnak"""`],
    ["Masa 4", `"Masa 4"`],
  ])("text %j is written as %s", (text, written) => {
    expect(csvText(["x"], [[text]])).toBe(file(`"x"`, written));
  });

  it.each([
    [num(-25), "-25,00"],
    [num(-25, null), "-25"],
    [num(12.5, null), "12,5"],
    [num(0.1 + 0.2, null), "0,3"],
    [num(-0.001), "0,00"],
    [num(Number.NaN), "0,00"],
    [num(47.83, 1), "47,8"],
  ])("number %o is written as %s with a decimal comma and no guard", (cell, written) => {
    expect(csvText(["x"], [[cell]], "needed")).toBe(file("x", written));
  });

  it("quotes only what needs it when asked", () => {
    expect(csvText(["a", "b"], [["x;y", "düz"], ["satır\nsonu", "=1"]], "needed")).toBe(file("a;b", '"x;y";düz', '"satır\nsonu";\'=1'));
  });
});

describe("report exports, byte for byte", () => {
  it("Satış Raporu", () => {
    const rows = listSalesRows(SALES.map((s) => salesRow(s, BRANCHES)), { period: TWO_DAYS, payment: "", branch: "", search: "", newestFirst: true });
    expect(salesCsv(rows)).toBe(
      file(
        q("Tarih", "Fiş No", "Sipariş Türü", "Masa", "Şube", "Ödeme Türü", "Ara Toplam", "İndirim", "Net Tutar", "Durum"),
        q("15.03.2026 00:00", "o1", "Paket Servis", "", "Belirsiz", "Yemek Kartı", "50", "0", "50", "Tamamlandı"),
        q("14.03.2026 23:59", "ABC123", "Hızlı Satış", "", "Kadıköy", "Karma", "100", "10", "90", "Tamamlandı"),
        q("14.03.2026 15:00", "FFEE01", "Masa", "", "Moda", "Nakit", "0", "0", "-25", "İade Edildi"),
        q("14.03.2026 12:40", "C3D4E5", "Masa", "'=Masa 4", "Moda", "Nakit", "99,99", "10", "89,99", "Tamamlandı"),
      ),
    );
  });

  it("Günlük Ciro Raporu shows the refund under İade", () => {
    expect(turnoverCsv(SALES.map((s) => turnoverRow(s, BRANCHES)))).toBe(
      file(
        q("Tarih", "Saat", "İşlem No", "Şube", "Salon", "Satış Türü", "Ödeme Türü", "Personel", "Ürün Adedi", "Brüt Satış", "İndirim", "İade", "Net Ciro"),
        q("14.03.2026", "12:40", "C3D4E5", "Moda", "Salon", "Adisyon", "Nakit", "Mehmet", "3", "99,99", "10,00", "0,00", "89,99"),
        q("14.03.2026", "23:59", "ABC123", "Kadıköy", "—", "Hızlı Satış", "Nakit + Kredi Kartı", "Mehmet", "6", "100,00", "10,00", "0,00", "90,00"),
        q("15.03.2026", "00:00", "o1", "Belirsiz", "—", "Paket Servis", "QR Ödeme", "Belirsiz", "2", "50,00", "0,00", "0,00", "50,00"),
        q("14.03.2026", "15:00", "FFEE01", "Moda", "—", "Adisyon", "Nakit", "Mehmet", "0", "0,00", "0,00", "25,00", "-25,00"),
      ),
    );
  });

  it("Ürün Raporu and Kategori Raporu", () => {
    expect(productCsv(productRows(SALES, CATALOG, BRANCHES))).toBe(
      file(
        q("Ürün Kodu", "Ürün Adı", "Kategori", "Şube", "Satış Adedi", "Satış Tutarı", "Ortalama Fiyat", "Kâr Oranı", "Kalan Stok", "Stok Durumu", "Ürün Durumu"),
        q("—", "Köfte", "Ana Yemek", "Moda", "1", "29,99", "29,99", "", "4", "Normal", "Aktif"),
        q("—", "Pide", "Ana Yemek", "Moda", "1", "30,00", "30,00", "", "", "Takipsiz", "Pasif"),
        q("—", "Lahmacun", "Kategorisiz", "Moda", "1", "30,00", "30,00", "", "", "Takipsiz", "Pasif"),
        q("—", "Çay", "İçecek", "Kadıköy", "2", "54,00", "27,00", "", "", "Takipsiz", "Pasif"),
        q("—", "Su", "İçecek", "Kadıköy", "4", "36,00", "9,00", "", "", "Takipsiz", "Pasif"),
        q("—", "Döner", "Ana Yemek", "Belirsiz", "2", "50,00", "25,00", "", "", "Takipsiz", "Pasif"),
      ),
    );
    expect(categoryCsv(categoryRows(SALES, CATALOG), 229.99)).toBe(
      file(
        q("Kategori", "Ürün Sayısı", "Satış Adedi", "Satış Tutarı", "Ortalama Fiyat", "Satış Payı %", "Durum"),
        q("Ana Yemek", "2", "4", "109,99", "27,50", "47,8", "Aktif"),
        q("Tatlı", "0", "0", "0,00", "0,00", "0,0", "Aktif"),
        q("Kategorisiz", "1", "1", "30,00", "30,00", "13,0", "Pasif"),
        q("İçecek", "2", "6", "90,00", "15,00", "39,1", "Pasif"),
      ),
    );
  });

  it("Ödeme Raporu, Personel Raporu and Masa Adisyon Raporu", () => {
    expect(paymentCsv(methodRows(paymentEntries(SALES, BRANCHES), "", "", null))).toBe(
      file(
        q("Ödeme Türü", "Ödeme Sınıfı", "İşlem Sayısı", "Toplam (TL)", "Ortalama (TL)", "Pay (%)"),
        q("Nakit", "Nakit", "3", "109,99", "36,66", "53,66"),
        q("Kredi Kartı", "Kart", "1", "45,00", "45,00", "21,95"),
        q("Ticket QR Kod", "QR", "1", "50,00", "50,00", "24,39"),
      ),
    );
    expect(staffCsv(staffRows(SALES))).toBe(
      file(
        q("Personel", "Personel Kodu", "Salon", "Ürün Ekleme İşlemi", "Eklenen Ürün Adedi", "İşlem Yapılan Masa", "Ürün Satış Tutarı", "İptal Edilen Ürün Adedi", "İptal/İade Tutarı", "Net Satış Tutarı"),
        q("Ayşe", "Ayşe", "Salon", "3", "4", "2", "113,99", "2", "30,00", "83,99"),
        q("Mehmet", "Mehmet", "Salon", "2", "5", "2", "66,00", "0", "0,00", "66,00"),
      ),
    );
    expect(ticketCsv(ticketRows(SALES))).toBe(
      file(
        q("Adisyon No", "Masa", "Salon", "Açılış", "Kapanış", "Müşteri", "Kişi", "Ürün Adedi", "Tutar", "Ödeme", "Masayı Açan", "Masayı Kapatan"),
        q("C3D4E5", "'=Masa 4", "Salon", "2026-03-14 11:05", "2026-03-14 12:40", "—", "3", "3", "89,99", "Nakit", "Ayşe", "Mehmet"),
      ),
    );
  });

  it("Paket Servis Raporu and Paket Sipariş Geçmişi (platform names guarded, ';' quoted)", () => {
    const rows = listDeliveries(ORDERS, { period: DAY, platform: "", payment: "", status: "" });
    expect(deliveryCsv("platform", deliveryBreakdown(rows, "platform"))).toBe(
      file(
        q("Platforma Göre", "Sipariş Sayısı", "Toplam Tutar", "Pay (%)"),
        q("Getir Yemek", "1", "90,00", "33,3"),
        q("Manuel", "1", "0,00", "33,3"),
        q("Trendyol Uber Eats", "1", "60,00", "33,3"),
      ),
    );
    expect(historyCsv(historyRows(ORDERS, DAY))).toBe(
      file(
        "Tarih;Saat;Sipariş No;Müşteri;Telefon;Adres;Platform;Ödeme;Ürün Adedi;Tutar (TL);Durum",
        "14.03.2026;20:30;TY-3;'=Hacker;;Yeldeğirmeni 2, Kadıköy, İstanbul;Trendyol;Kredi Kartı;3;60,00;Teslim Edildi",
        '14.03.2026;14:00;M-2;"Zeynep; Kaya";;Bahariye 1, Kadıköy, İstanbul;Manuel;Nakit;1;40,00;İptal Edildi',
        "14.03.2026;13:15;GT-1;Ali Can;05321112233;Moda Cad. 5, Kadıköy, İstanbul;Getir Yemek;Online;2;90,00;Teslim Edildi",
      ),
    );
  });

  it("Stok Raporu, both tabs", () => {
    const book = normalizeStockBook(STOCK_BOOK);
    expect(stockCsv(stockRows(book, "Moda"))).toBe(
      file(
        q("Stok Kodu", "Ürün / Malzeme", "Kategori", "Depo", "Birim", "Kalan Stok", "Minimum", "Maksimum", "Birim Maliyet", "Stok Değeri", "Durum"),
        q("A1B2C3D4", "Kıyma", "Et", "Moda", "kg", "14", "10", "", "450,5", "6307", "Azaldı"),
        q("E5F6A7B8", "Ayran", "İçecek", "Moda", "adet", "16", "10", "", "7", "112", "Normal"),
      ),
    );
    expect(movementsCsv(movementRows(book, "Moda"))).toBe(
      file(
        q("Tarih", "Stok Kodu", "Ürün", "İşlem", "Miktar", "Birim", "Kaynak", "Personel"),
        q("2026-03-14 12:40", "E5F6A7B8", "Ayran", "Satış Tüketimi", "-2", "adet", "Satış tüketimi · s-table · Moda", "Sistem"),
        q("2026-03-14 09:00", "A1B2C3D4", "Kıyma", "Giriş", "5,5", "kg", "Haftalık · Moda", "Ayşe"),
      ),
    );
  });
});
