import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { normaliseSession } from "../../core/session";
import type { SectionProps } from "../../core/shell/sections";
import { routeFetch, sampleRestaurant } from "../../core/testing/fakeFetch";
import { normalizeCategories } from "../records";
import { findProduct } from "../rules";
import { getCatalog, resetCatalogStoreForTests, saveCatalog } from "../store";
import { CatalogSection } from "./CatalogSection";

const scope = { restaurantId: "r1", branchId: "b1" };
const session = normaliseSession({ restaurants: [sampleRestaurant()], selection: scope, profileName: "Ayşe" })!;
const props: SectionProps = {
  night: false,
  session,
  restaurant: session.restaurants[0],
  scope,
  branchName: "Moda",
  online: true,
  onBack: () => {},
  theme: { mode: "light" } as unknown as SectionProps["theme"],
  onThemeChange: () => {},
};

const emptyBook = { items: [], movements: [], recipes: [], groups: [] };

function seed() {
  saveCatalog(
    "r1",
    normalizeCategories([
      { id: "k", name: "Izgaralar", order: 1, products: [{ id: "kofte", name: "Izgara Köfte", price: 180 }] },
      { id: "t", name: "Tatlılar", order: 2, products: [] },
    ]),
  );
}

afterEach(() => {
  resetCatalogStoreForTests();
  vi.unstubAllGlobals();
});

function pngFile(bytes: number, type = "image/png"): File {
  return new File([new Uint8Array(bytes)], "foto.png", { type });
}

describe("Ürün Yönetimi", () => {
  it("refuses to delete a category holding products, deletes an empty one", async () => {
    seed();
    routeFetch({ "GET /auth/business/stock": { status: 200, body: emptyBook } });
    render(<CatalogSection {...props} />);
    fireEvent.click(screen.getAllByRole("button", { name: "Kategori Yönetimi" })[0]);
    const rows = screen.getAllByRole("row");
    fireEvent.click(within(rows[1]).getByRole("button", { name: "Sil" }));
    expect(screen.getByRole("status").textContent).toContain("Bu kategoride 1 ürün var. Silmeden önce ürünleri başka kategoriye alın.");
    fireEvent.click(within(rows[2]).getByRole("button", { name: "Sil" }));
    fireEvent.click(within(screen.getByRole("dialog")).getByRole("button", { name: "Sil" }));
    expect(getCatalog("r1").map((c) => c.id)).toEqual(["k"]);
    expect(screen.getByRole("status").textContent).toContain("Kategori silindi.");
  });

  it("refuses a 2 MB own photo before any upload and keeps the form", async () => {
    seed();
    const calls = routeFetch({ "GET /auth/business/stock": { status: 200, body: emptyBook } });
    const { container } = render(<CatalogSection {...props} />);
    fireEvent.click(screen.getByRole("button", { name: "Düzenle" }));
    const input = container.querySelector<HTMLInputElement>('section[aria-label="Ürün Görseli"] input[type="file"]')!;
    fireEvent.change(input, { target: { files: [pngFile(2_000_000)] } });
    await screen.findByText("Görsel 1,5 MB altında olmalı.");
    fireEvent.change(input, { target: { files: [pngFile(100, "image/gif")] } });
    await screen.findByText("PNG, WebP veya JPEG yükleyin.");
    expect(calls.some((c) => c.route.includes("product-images"))).toBe(false);
  });

  it("says so when the photo upload after the save fails, with the product saved", async () => {
    seed();
    routeFetch({ "GET /auth/business/stock": { status: 200, body: emptyBook }, "POST /product-images/upload": { status: 500 } });
    const { container } = render(<CatalogSection {...props} />);
    fireEvent.click(screen.getByRole("button", { name: "Düzenle" }));
    fireEvent.change(screen.getByPlaceholderText("Örn. Izgara Köfte"), { target: { value: "Köfte" } });
    const input = container.querySelector<HTMLInputElement>('section[aria-label="Ürün Görseli"] input[type="file"]')!;
    fireEvent.change(input, { target: { files: [pngFile(100)] } });
    await waitFor(() => expect(container.querySelector('section[aria-label="Ürün Görseli"] img')).not.toBeNull());
    fireEvent.click(screen.getByRole("button", { name: "Kaydet" }));
    await screen.findByText("Görsel yüklenemedi.");
    expect(findProduct(getCatalog("r1"), "kofte")?.name).toBe("Köfte");
  });

  it("a new product with automatic pictures waits for its picture until the catalog brings it", async () => {
    seed();
    routeFetch({ "GET /auth/business/stock": { status: 200, body: emptyBook } });
    render(<CatalogSection {...props} />);
    fireEvent.click(screen.getByRole("button", { name: "Ürün Ekle" }));
    fireEvent.change(screen.getByPlaceholderText("Örn. Izgara Köfte"), { target: { value: "Pide" } });
    fireEvent.change(screen.getByLabelText("Kategori *"), { target: { value: "t" } });
    fireEvent.change(screen.getByLabelText("Satış Fiyatı (₺) *"), { target: { value: "120" } });
    fireEvent.click(screen.getByLabelText("Otomatik Görsel Açık"));
    fireEvent.click(screen.getByRole("button", { name: "Kaydet" }));
    const waiting = () => screen.queryAllByRole("status").some((e) => e.textContent?.includes("Görsel hazırlanıyor."));
    await waitFor(() => expect(waiting()).toBe(true));
    const pide = getCatalog("r1")[1].products[0];
    expect(pide).toMatchObject({ name: "Pide", price: 120, imageStatus: "pending", autoImage: true });
    act(() =>
      saveCatalog(
        "r1",
        getCatalog("r1").map((c) => ({
          ...c,
          products: c.products.map((p) => (p.id === pide.id ? { ...p, imageUrl: "https://pictures.example.com/pictures/p.webp", imageStatus: "ready" as const, imageRevision: Date.now() } : p)),
        })),
      ),
    );
    await waitFor(() => expect(waiting()).toBe(false));
    expect(screen.getByAltText("Ürün görseli")).toBeTruthy();
  });

  it("shows the stock load error when nothing is cached", async () => {
    seed();
    routeFetch({ "GET /auth/business/stock": { status: 500 } });
    render(<CatalogSection {...props} />);
    fireEvent.click(screen.getByRole("button", { name: "Stok Yönetimi" }));
    await screen.findByText("Stok kaydı açılamadı.");
  });
});
