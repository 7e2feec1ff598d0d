import { fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { normaliseSession } from "../../core/session";
import { routeFetch, sampleRestaurant } from "../../core/testing/fakeFetch";
import type { SettingsSectionProps } from "../../settings/settingsSections";
import { normalizeCategories } from "../records";
import { findProduct } from "../rules";
import { getCatalog, resetCatalogStoreForTests, saveCatalog } from "../store";
import { ProductSettingsPage } from "./ProductSettingsPage";

const scope = { restaurantId: "r1", branchId: "b1" };
const session = normaliseSession({ restaurants: [sampleRestaurant()], selection: scope, profileName: "Ayşe" })!;
const props = {
  night: false,
  session,
  restaurant: session.restaurants[0],
  scope,
  branchName: "Moda",
  online: true,
  onBack: () => {},
  theme: { mode: "light" },
  onThemeChange: () => {},
} as unknown as SettingsSectionProps;

afterEach(() => {
  resetCatalogStoreForTests();
  vi.unstubAllGlobals();
});

describe("Ürünler settings", () => {
  it("asks for a category and a product first, stores a nameless portion under a name, and refuses a 2 MB photo", async () => {
    saveCatalog("r1", normalizeCategories([{ id: "k", name: "Izgaralar", products: [{ id: "kofte", name: "Köfte", price: 100 }] }]));
    const calls = routeFetch({});
    const { container } = render(<ProductSettingsPage {...props} />);
    fireEvent.click(screen.getByRole("button", { name: "Ürün ekle" }));
    expect(screen.getByRole("alert").textContent).toBe("Önce bir kategori seçin.");
    fireEvent.click(screen.getByRole("button", { name: "Izgaralar" }));
    fireEvent.click(screen.getByRole("button", { name: "Porsiyon ekle" }));
    expect(screen.getByRole("alert").textContent).toBe("Önce bir ürün seçin.");

    fireEvent.click(screen.getAllByRole("button", { name: /^Köfte/ })[0]);
    fireEvent.click(screen.getByRole("button", { name: "Porsiyon ekle" }));
    const dialog = screen.getByRole("dialog", { name: "Porsiyon ekle" });
    fireEvent.change(within(dialog).getByPlaceholderText("Örneğin 250,00"), { target: { value: "1.250,50" } });
    fireEvent.click(within(dialog).getByRole("button", { name: "Ekle" }));
    expect(findProduct(getCatalog("r1"), "kofte")?.portions).toMatchObject([{ name: "Porsiyon 1", price: 1250.5, isDefault: true }]);

    const file = container.querySelector<HTMLInputElement>('[aria-label="Ürün görseli"] input[type="file"]')!;
    fireEvent.change(file, { target: { files: [new File([new Uint8Array(2_000_000)], "b.png", { type: "image/png" })] } });
    await screen.findByText("Görsel 1,5 MB altında olmalı.");
    expect(calls.some((c) => c.route.includes("product-images"))).toBe(false);
  });
});
