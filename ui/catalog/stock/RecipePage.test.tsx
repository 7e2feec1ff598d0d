import { fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { routeFetch } from "../../core/testing/fakeFetch";
import { normalizeCategories } from "../records";
import { RecipePage } from "./RecipePage";
import type { StockBook } from "./stockBook";

const categories = normalizeCategories([
  {
    id: "k",
    name: "Izgaralar",
    products: [
      { id: "kofte", name: "Izgara Köfte", price: 200 },
      { id: "pide", name: "Kıymalı Pide", price: 150 },
      { id: "kola", name: "Kola", price: 30, stockMode: "direct", stockItemId: "kola-card" },
    ],
  },
]);

const book: StockBook = {
  items: [
    { id: "kiyma", name: "Kıyma", group: "Et", unit: "kg", qty: 10, min: 1, unitCost: 400, kind: "malzeme", productKey: null, saleConsumption: 1, active: true },
    { id: "sogan", name: "Soğan", group: "Sebze", unit: "kg", qty: 5, min: 1, unitCost: 20, kind: "malzeme", productKey: null, saleConsumption: 1, active: true },
  ],
  movements: [],
  recipes: [
    { id: "l1", productId: "kofte", stockItemId: "kiyma", amount: 150, unit: "g" },
    { id: "l2", productId: "kofte", stockItemId: "sogan", amount: 30, unit: "g" },
    { id: "l3", productId: "pide", stockItemId: "kiyma", amount: 0.1 },
  ],
  groups: [],
  operatorName: "Ayşe",
};

afterEach(() => vi.unstubAllGlobals());

describe("Ürün Reçeteleri", () => {
  it("shows the cost and margin, refuses a card already in the recipe, and asks before replacing a recipe by a copy", async () => {
    const posted: unknown[] = [];
    routeFetch({
      "POST /auth/business/stock/recipes": (init) => {
        posted.push(JSON.parse(String(init.body)));
        return { status: 200, body: {} };
      },
    });
    const onMessage = vi.fn();
    render(<RecipePage categories={categories} book={book} error="" productId="kofte" onChanged={async () => {}} onMessage={onMessage} />);
    // 0.15 kg × 400 = 60; 0.03 kg × 20 = 0.6
    expect(screen.getByText("Teorik Reçete Maliyeti").textContent).toContain("60,60");
    expect(screen.getByText(/Teorik Brüt Katkı/).textContent).toContain("%69,7");

    fireEvent.change(screen.getByLabelText("Stok malzemesi"), { target: { value: "kiyma" } });
    fireEvent.click(screen.getByRole("button", { name: "Malzeme Ekle" }));
    expect(screen.getByRole("alert").textContent).toBe("Bu malzeme reçetede var. Miktarını tabloda düzenle.");

    fireEvent.change(screen.getByLabelText("Kaynak ürün"), { target: { value: "pide" } });
    fireEvent.click(screen.getByRole("button", { name: "Kopyala" }));
    const confirm = screen.getByRole("dialog", { name: "Reçeteyi kopyala" });
    expect(confirm.textContent).toContain("Kıymalı Pide reçetesi, bu ürünün mevcut reçetesinin yerine yazılacak. Onaylıyor musunuz?");
    expect(posted).toEqual([]);
    fireEvent.click(within(confirm).getByRole("button", { name: "Onayla" }));
    await waitFor(() => expect(onMessage).toHaveBeenCalledWith("Reçete kopyalandı."));
    expect(posted).toEqual([{ productKey: "kofte", lines: [{ stockItemId: "kiyma", amount: "0.1", unit: "kg" }] }]);
  });

  it("labels a directly tracked product and leaves its cost undefined", () => {
    render(<RecipePage categories={categories} book={book} error="" productId="kola" onChanged={async () => {}} onMessage={() => {}} />);
    expect(screen.getByText("Teorik Reçete Maliyeti").textContent).toContain("Reçete Tanımlanmadı");
    expect(screen.getAllByText("Doğrudan Stok").length).toBeGreaterThan(0);
  });
});
