// The example order used by the receipt preview and the test print.

import type { OrderSheet } from "../delivery/orderSheet";

export const SAMPLE_RESTAURANT = "Örnek Restoran";

export function sampleSheet(now: Date = new Date()): OrderSheet {
  return {
    id: "ornek",
    siparisNo: "1042",
    durum: "Hazırlanıyor",
    siparisTarihi: now.toISOString(),
    platform: "Trendyol",
    kaynak: "Trendyol",
    siparisTuru: "Paket Servis",
    odemeTuru: "Kapıda Kart",
    musteriAdi: "Ayşe Yılmaz",
    telefon: "0532 000 00 00",
    adres: "Bağdat Cad. No: 12 D: 4, Kadıköy / İstanbul",
    musteriNotu: "Zili çalmayın, kapıya bırakın.",
    indirim: 0,
    teslimatUcreti: 0,
    urunler: [
      { id: "ornek-1", ad: "Adana Dürüm", adet: 2, birimFiyat: 185, cikarilan: ["Soğan"] },
      { id: "ornek-2", ad: "Ayran", adet: 2, birimFiyat: 25, not: "Buzlu" },
    ],
  };
}
