// Test support: a small menu and a fake print queue answering through fetch.

import { vi } from "vitest";
import { saveCatalog } from "../../catalog/store";
import { normalizeCategories, type Product } from "../../catalog/records";
import { findProduct } from "../../catalog/rules";
import { getCatalog } from "../../catalog/store";

export const RESTAURANT = "r1";

export function seedMenu(restaurantId = RESTAURANT): void {
  saveCatalog(
    restaurantId,
    normalizeCategories([
      {
        id: "izgara",
        name: "Izgaralar",
        products: [
          {
            id: "adana",
            name: "Adana Kebap",
            price: 100,
            portions: [{ id: "bir-bucuk", name: "1,5 Porsiyon", price: 150 }],
            removables: [
              { id: "sogan", name: "Soğan" },
              { id: "biber", name: "Biber" },
            ],
          },
          { id: "kofte", name: "Köfte", price: 90, sideProductIds: ["pilav"] },
          { id: "corba", name: "Mercimek Çorbası", price: 50 },
          { id: "pilav", name: "Pilav", price: 15, showOnTable: false },
        ],
      },
      { id: "icecek", name: "İçecekler", products: [{ id: "ayran", name: "Ayran", price: 20, stock: 1 }] },
    ]),
  );
}

export function product(id: string, restaurantId = RESTAURANT): Product {
  const found = findProduct(getCatalog(restaurantId), id);
  if (!found) throw new Error(`no product ${id}`);
  return found;
}

export interface Submission {
  event: string;
  eventKey: string;
  payload: { title: string; siparis: { siparisNo: string; urunler: Array<{ ad: string; adet: number; secimler?: Array<{ ad: string }>; cikarilan?: string[] }> } };
}

/** Fetch answering the print queue: `answer` decides each submission (a status, or "offline"). */
export function fakePrintQueue(answer: () => number | "offline" = () => 200, targets = 1) {
  const submissions: Submission[] = [];
  vi.spyOn(globalThis, "fetch").mockImplementation(async (input, init) => {
    const path = new URL(String(input)).pathname;
    if (path === "/auth/business/print/jobs" && init?.method === "POST") {
      const status = answer();
      if (status === "offline") throw new TypeError("Failed to fetch");
      submissions.push(JSON.parse(String(init.body)) as Submission);
      return new Response(JSON.stringify(status === 200 ? { targets } : { message: "Hata" }), { status });
    }
    if (path === "/health") {
      if (answer() === "offline") throw new TypeError("Failed to fetch");
      return new Response("ok");
    }
    return new Response("{}", { status: 404 });
  });
  return submissions;
}

/** Units per product name on each submitted kitchen ticket. */
export function tickets(submissions: readonly Submission[]): Array<Array<[string, number]>> {
  return submissions.map((s) => s.payload.siparis.urunler.map((u) => [u.ad, u.adet] as [string, number]));
}
