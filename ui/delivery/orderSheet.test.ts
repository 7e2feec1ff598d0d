import { describe, expect, it } from "vitest";
import { normalizePackage } from "./normalizePackage";
import { rowToOrderSheet, sheetSubtotal, toOrderSheet, toPackageRow } from "./orderSheet";
import { platformPayload, turkishPayload } from "./fixtures";

describe("board row", () => {
  it("shows the order's fields under the Turkish keys", () => {
    const order = normalizePackage(platformPayload())!;
    expect(toPackageRow(order)).toEqual({
      id: "ord-1",
      velmorPosId: "1000000042",
      statusId: 1,
      status: "Hazırlanıyor",
      siparisNo: "TY-5501",
      platform: "Trendyol",
      musteriAdi: "Ayşe   Nur Yılmaz",
      telefon: "05320000000",
      adres: "Bağdat Cad. 12",
      ilce: "Kadıköy",
      il: "İstanbul",
      siparisZamani: "2025-03-14T16:05:00.000Z",
      toplamTutar: 500,
      urunSayisi: 3,
      odemeTuru: "Online",
      musteriNotu: "Zil bozuk",
      siparisNotu: "Çatal istemiyor",
    });
  });

  it("builds a sheet from the row alone", () => {
    const row = toPackageRow(normalizePackage(turkishPayload())!);
    expect(rowToOrderSheet(row)).toEqual({
      id: "tr-1",
      siparisNo: "1001",
      durum: "yolda",
      durumId: 3,
      siparisTarihi: "2025-03-14T16:05:00.000Z",
      platform: "Manuel",
      kaynak: "Manuel",
      musteriAdi: "Mehmet Demir",
      adres: "Atatürk Mah. 5",
      telefon: "0533 111 22 33",
      siparisTuru: "Paket Servis",
      odemeTuru: "Kredi Kartı",
      urunler: [],
      indirim: 0,
      teslimatUcreti: 0,
    });
  });
});

describe("order sheet", () => {
  it("lists choices, extras, removed items and the note per product", () => {
    const sheet = toOrderSheet(normalizePackage(platformPayload())!);
    expect(sheet.urunler).toEqual([
      {
        id: "p1", ad: "Burger", adet: 2, birimFiyat: 170,
        secimler: [{ ad: "Büyük", fiyat: 20 }],
        ekstralar: [{ ad: "Cheddar", fiyat: 15 }],
        cikarilan: ["Soğan"],
        not: "Az pişmiş",
      },
      { id: "pos-1", ad: "Ayran", adet: 1, birimFiyat: 25, secimler: [{ ad: "Soğuk", fiyat: 0 }] },
    ]);
    expect(sheet).toMatchObject({ platform: "Trendyol ( UberEats )", kaynak: "Trendyol ( UberEats )", durum: "Hazırlanıyor", durumId: 1, odemeTuru: "Online" });
  });

  it("drops choices named like an extra, a removed item or the note, and gives a lone choice the option price", () => {
    const payload = platformPayload();
    payload.products = [{
      id: "p", name: { tr: "Pide" }, price: 100, count: 1, optionPrice: 12, note: "acılı",
      extraIngredients: [{ name: "Kaşar", price: 10 }],
      removedIngredients: ["Soğan"],
      optionCategories: [{ name: { tr: "Seçim" }, options: [{ name: { tr: "KAŞAR" } }, { name: { tr: "soğan" } }, { name: { tr: "Acılı" } }, { name: { tr: "Kıymalı" } }] }],
    }];
    expect(toOrderSheet(normalizePackage(payload)!).urunler[0].secimler).toEqual([{ ad: "Kıymalı", fiyat: 12 }]);
  });

  it.each([
    ["a platform total below the items: the difference is the discount", { totalPrice: 360 }, 20, 0, 360],
    ["priced options: the options are part of the line, so the total is the platform's", { totalPrice: 380 }, 0, 0, 380],
    ["no platform total: priced extras are collected, not discounted", { totalPrice: null }, 0, 0, 380],
    ["a platform total above the items: the rest is the platform's fee", { totalPrice: 400 }, 0, 20, 400],
  ])("%s", (_, patch, discount, fee, printed) => {
    const order = normalizePackage({ ...platformPayload(), ...patch })!;
    const sheet = toOrderSheet(order);
    expect([sheet.indirim, sheet.teslimatUcreti]).toEqual([discount, fee]);
    expect(sheetSubtotal(sheet.urunler) - sheet.indirim + sheet.teslimatUcreti).toBe(printed);
    expect(printed).toBe(order.totalPrice);
  });

  it("shows a discount of 20 for products of 120 and a total of 100", () => {
    const sheet = toOrderSheet(normalizePackage({
      ...platformPayload(),
      totalPrice: 100,
      products: [{ name: "Menü", price: 60, count: 2 }],
    })!);
    expect(sheet.indirim).toBe(20);
  });
});
