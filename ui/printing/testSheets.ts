// Papers used by the printing tests and the golden byte files.

import type { OrderSheet } from "../delivery/orderSheet";
import { rasterFromPixels } from "./logo";
import { DEFAULT_RECEIPT_LAYOUT, type PaperWidth, type ReceiptLayout } from "./printerRecords";

export const PRINT_TIME = "2025-03-14T16:05:00.000Z";

export function deliveryReceipt(): OrderSheet {
  return {
    id: "ord-1",
    siparisNo: "TY-5501",
    durum: "Hazırlanıyor",
    durumId: 1,
    siparisTarihi: PRINT_TIME,
    platform: "Trendyol ( UberEats )",
    kaynak: "Trendyol ( UberEats )",
    siparisTuru: "Paket Servis",
    odemeTuru: "Kapıda Kart",
    musteriAdi: "Şükrü Çağlar Öztürk",
    telefon: "0532 000 00 00",
    adres: "Bağdat Caddesi No: 12 Daire: 4 Suadiye Mahallesi, Kadıköy / İstanbul",
    // A control character from outside must not reach the printer as a command.
    musteriNotu: "Zili çalmayın\u001bi, kapıya bırakın.",
    indirim: 25,
    teslimatUcreti: 19.9,
    faturaUrl: "https://efatura.example.test/f/ABC123?k=ğ",
    urunler: [
      {
        id: "p1",
        ad: "Izgara Köfte Porsiyonu Çift Kat Özel Soslu",
        adet: 2,
        birimFiyat: 170,
        secimler: [{ ad: "Büyük", fiyat: 20 }, { ad: "Acılı", fiyat: 0 }],
        ekstralar: [{ ad: "Cheddar", fiyat: 15 }],
        cikarilan: ["Soğan"],
        not: "Az pişmiş",
      },
      { id: "p2", ad: "Ayran", adet: 1, birimFiyat: 25, secimler: [{ ad: "Soğuk", fiyat: 0 }] },
    ],
  };
}

export function tableSheet(): OrderSheet {
  return {
    id: "masa-3-1",
    siparisNo: "Bahçe / Masa 3",
    durum: "Yeni",
    siparisTarihi: PRINT_TIME,
    platform: "Masa",
    kaynak: "Masa",
    siparisTuru: "Masa Siparişi",
    musteriAdi: "",
    adres: "",
    odemeTuru: "",
    musteriNotu: "not printed on a bill",
    indirim: 10,
    teslimatUcreti: 0,
    urunler: [
      { id: "l1", ad: "Mercimek Çorbası", adet: 2, birimFiyat: 65, secimler: [{ ad: "Limonlu", fiyat: 0 }] },
      { id: "l2", ad: "İskender", adet: 1, birimFiyat: 320, secimler: [{ ad: "Yanında Ayran", fiyat: 0 }, { ad: "Not: tereyağı az", fiyat: 0 }], cikarilan: ["Domates"] },
    ],
  };
}

export function layoutFor(paperWidth: PaperWidth, patch: Partial<ReceiptLayout> = {}): ReceiptLayout {
  return { ...DEFAULT_RECEIPT_LAYOUT, paperWidth, headerNote: "Tel: 0212 000 00 00", ...patch };
}

/** A 20 × 6 logo: a dark frame with a light inside, on a transparent-white background. */
export function logoPixels() {
  const width = 20;
  const height = 6;
  const data = new Uint8ClampedArray(width * height * 4);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const dark = y === 0 || y === height - 1 || x === 0 || x === width - 1 || x === y * 3;
      data.set(dark ? [20, 20, 20, 255] : [255, 255, 255, 255], (y * width + x) * 4);
    }
  }
  return { data, width, height };
}

export const LOGO_BYTES = rasterFromPixels(logoPixels());
