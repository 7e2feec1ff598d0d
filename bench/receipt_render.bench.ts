// Rendering one 40-line delivery receipt with logo and e-invoice QR code to ESC/POS bytes.
// Run: npx vitest bench --run --config ui/vite.config.ts --dir bench
import { bench } from "vitest";
import type { OrderSheet } from "../ui/delivery/orderSheet";
import { renderTicket } from "../ui/printing/renderTicket";
import { deliveryReceipt, layoutFor } from "../ui/printing/testSheets";
import { rasterFromPixels } from "../ui/printing/logo";

// A 264 × 120 logo, as large as a 58 mm receipt allows in width.
const width = 264;
const height = 120;
const pixels = new Uint8ClampedArray(width * height * 4).map((_, i) => ((i >> 2) % 7 === 0 ? 0 : 255));
const logo = rasterFromPixels({ data: pixels, width, height });

const sheet: OrderSheet = {
  ...deliveryReceipt(),
  urunler: Array.from({ length: 40 }, (_, i) => ({
    id: `p${i}`,
    ad: `Ürün ${i + 1} Çift Kaşarlı Özel Soslu`,
    adet: 1 + (i % 3),
    birimFiyat: 35 + i,
    secimler: i % 4 === 0 ? [{ ad: "Büyük", fiyat: 10 }] : undefined,
  })),
};

for (const paper of [58, 80] as const) {
  bench(`40-line receipt with logo and QR, ${paper} mm`, () => {
    renderTicket(sheet, layoutFor(paper), { openDrawer: true, autoCut: true }, "Köşe Lokantası", "receipt", logo);
  });
}

