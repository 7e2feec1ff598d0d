import { describe, expect, it } from "vitest";
import { normalizeCategories, type Category } from "../records";
import { findProduct } from "../rules";
import { addCategory, addProduct, editProduct, renameCategory, setSideProducts, storePortion, storeRemovable } from "./settingsEdits";

const URL1 = "https://pictures.example.com/pictures/a.webp";

function catalog(): Category[] {
  return normalizeCategories([
    {
      id: "k",
      name: "Izgaralar",
      products: [
        { id: "kofte", name: "Köfte", price: 100, imageStatus: "ready", imageUrl: URL1, imageSource: "private", imageRevision: 5 },
        { id: "sis", name: "Şiş", price: 150, imageStatus: "ready", imageUrl: URL1, imageSource: "upload", imageLocked: true, imageRevision: 5 },
      ],
    },
    { id: "i", name: "İçecekler", products: [{ id: "ayran", name: "Ayran", price: 20 }] },
  ]);
}

const draft = (over: Record<string, unknown> = {}) => ({ name: "Pide", price: "180,00", description: "", stock: "", autoImage: true, ...over });

describe("settings editor edits", () => {
  it.each<[string, Record<string, unknown>, string]>([
    ["empty name", { name: " " }, "Ürün adı yazın."],
    ["empty price", { price: "" }, "Ürün fiyatı yazın."],
    ["unreadable price", { price: "12,345" }, "Geçerli bir fiyat yazın."],
    ["negative price", { price: "-5" }, "Geçerli bir fiyat yazın."],
    ["count with decimals", { stock: "2,5" }, "Stok tam sayı olmalı. Takip istemezseniz boş bırakın."],
  ])("a new product is refused for %s", (_label, over, message) => {
    expect(addProduct(catalog(), "k", draft(over))).toEqual({ ok: false, message });
  });

  it("adds a product with count stock, no stock mode and the picture default", () => {
    const result = addProduct(catalog(), "k", draft({ price: "1.234,50 ₺", stock: "12" }));
    const added = result.ok ? result.categories[0].products[2] : undefined;
    expect(added).toMatchObject({ name: "Pide", price: 1234.5, stock: 12, imageStatus: "pending", autoImage: true });
    expect(added?.stockMode).toBeUndefined();
  });

  it.each([
    ["", "Porsiyon 1"],
    ["  ", "Porsiyon 1"],
    ["Büyük", "Büyük"],
  ])("a portion named %j is stored as %j, the first one as default", (name, stored) => {
    const result = storePortion(catalog(), "kofte", null, { name, price: "250,00" });
    expect(result.ok && findProduct(result.categories, "kofte")?.portions).toEqual([{ id: expect.any(String), name: stored, price: 250, isDefault: true, factor: 1 }]);
    expect(result.ok && findProduct(result.categories, "kofte")?.price).toBe(250);
  });

  it("a second nameless portion is numbered by its place", () => {
    const one = storePortion(catalog(), "kofte", null, { name: "Tam", price: "100" });
    const two = one.ok ? storePortion(one.categories, "kofte", null, { name: "", price: "60" }) : one;
    expect(two.ok && findProduct(two.categories, "kofte")?.portions.map((p) => [p.name, p.isDefault])).toEqual([["Tam", true], ["Porsiyon 2", false]]);
    expect(storePortion(catalog(), "kofte", null, { name: "", price: "" })).toEqual({ ok: false, message: "Fiyat yazın." });
  });

  it("a renamed category or a new removable restarts automatic pictures, not uploaded ones", () => {
    const renamed = renameCategory(catalog(), "k", "Kebaplar", 9000);
    expect(renamed.ok && findProduct(renamed.categories, "kofte")).toMatchObject({ imageStatus: "pending", imageUrl: null, imageRevision: 9000 });
    expect(renamed.ok && findProduct(renamed.categories, "sis")).toMatchObject({ imageStatus: "ready", imageUrl: URL1 });
    const removable = storeRemovable(catalog(), "kofte", null, "soğan", 9000);
    expect(removable.ok && findProduct(removable.categories, "kofte")).toMatchObject({ imageStatus: "pending", removables: [{ name: "soğan", stockItemId: null }] });
    expect(storeRemovable(catalog(), "kofte", null, " ", 9000)).toEqual({ ok: false, message: "Malzeme adı yazın." });
    expect(addCategory(catalog(), "")).toEqual({ ok: false, message: "Kategori adı yazın." });
  });

  it("a price edit keeps the picture, a rename restarts it", () => {
    const priced = editProduct(catalog(), "kofte", draft({ name: "Köfte", price: "120" }), 9000);
    expect(priced.ok && findProduct(priced.categories, "kofte")).toMatchObject({ price: 120, imageUrl: URL1, imageStatus: "ready" });
    const renamed = editProduct(catalog(), "kofte", draft({ name: "Izgara Köfte", price: "100" }), 9000);
    expect(renamed.ok && findProduct(renamed.categories, "kofte")).toMatchObject({ imageUrl: null, imageStatus: "pending" });
  });

  it("keeps only existing side products other than the product itself", () => {
    expect(findProduct(setSideProducts(catalog(), "kofte", ["ayran", "kofte", "gone", "ayran"]), "kofte")?.sideProductIds).toEqual(["ayran"]);
  });
});
