import { describe, expect, it } from "vitest";
import { normalizeCategories, type Category } from "../records";
import { findProduct } from "../rules";
import {
  catalogView,
  nameKey,
  productFormRefusal,
  withCategories,
  withPortions,
  withProduct,
  withRemovables,
  withSides,
  type ProductForm,
} from "./catalogWrites";

function catalog(): Category[] {
  return normalizeCategories([
    {
      id: "k",
      name: "Izgaralar",
      order: 1,
      products: [
        { id: "kofte", name: "Köfte", price: 100, portions: [{ id: "tam", name: "Tam", price: 100, isDefault: true }, { id: "yarim", name: "Yarım", price: 60, isDefault: false, factor: 0.5 }] },
        { id: "sis", name: "Şiş", price: 150 },
      ],
    },
    { id: "i", name: "İçecekler", order: 2, products: [{ id: "ayran", name: "Ayran", price: 20 }] },
    { id: "t", name: "Tatlılar", order: 3, products: [] },
  ]);
}

const form = (over: Partial<ProductForm> = {}): ProductForm => ({
  id: "kofte",
  name: "Köfte",
  categoryId: "k",
  description: "",
  price: 100,
  barcode: "",
  active: true,
  showOnTable: true,
  showInQuickSale: true,
  showInDelivery: true,
  stockMode: "recipe",
  stockItemId: null,
  sidePricing: "extra",
  sideRequired: false,
  autoImage: false,
  imageUrl: null,
  ...over,
});

describe("catalog view", () => {
  it("flattens categories, products, portions and side links", () => {
    const base = catalog();
    base[0].products[1].sideProductIds = ["ayran"];
    const view = catalogView(base);
    expect(view.categories.map((c) => [c.id, c.order, c.active])).toEqual([["k", 1, true], ["i", 2, true], ["t", 3, true]]);
    expect(view.products.find((p) => p.id === "sis")).toMatchObject({ categoryId: "k", stockMode: "recipe", sidePricing: "extra", showInDelivery: true });
    expect(view.portions.map((p) => [p.id, p.factor])).toEqual([["tam", 1], ["yarim", 0.5]]);
    expect(view.sides).toEqual([{ id: "sis:ayran", productId: "sis", linkedProductId: "ayran" }]);
  });

  it.each([["  Izgara   Köfte ", "ızgara köfte"], ["İÇECEK", "içecek"]])("nameKey(%j)", (text, key) => {
    expect(nameKey(text)).toBe(key);
  });
});

describe("saving categories", () => {
  it("orders by order, keeps products, deletes an empty category left out", () => {
    const view = catalogView(catalog()).categories.filter((c) => c.id !== "t");
    view[0].order = 2;
    view[1].order = 1;
    const out = withCategories(catalog(), view);
    expect(out.map((c) => c.id)).toEqual(["i", "k"]);
    expect(out[1].products.map((p) => p.id)).toEqual(["kofte", "sis"]);
  });

  it("never drops a category left out while it holds products", () => {
    const view = catalogView(catalog()).categories.filter((c) => c.id !== "i");
    expect(withCategories(catalog(), view).map((c) => c.id)).toEqual(["k", "i", "t"]);
  });

  it("adds a new category empty and keeps a passive flag", () => {
    const view = [...catalogView(catalog()).categories, { id: "new", name: "Çorbalar", order: 4, active: false, description: "Sıcak" }];
    const out = withCategories(catalog(), view);
    expect(out[3]).toMatchObject({ id: "new", products: [], active: false, description: "Sıcak" });
  });
});

describe("saving a product", () => {
  it.each<[string, Partial<ProductForm>, string | null]>([
    ["empty name", { name: "  " }, "Ürün adı, kategori ve geçerli satış fiyatı gerekli."],
    ["no category", { categoryId: "" }, "Ürün adı, kategori ve geçerli satış fiyatı gerekli."],
    ["negative price", { price: -1 }, "Ürün adı, kategori ve geçerli satış fiyatı gerekli."],
    ["unreadable price", { price: Number.NaN }, "Ürün adı, kategori ve geçerli satış fiyatı gerekli."],
    ["direct without a card", { stockMode: "direct" }, "Doğrudan stok takibi için stok kartı seçin."],
    ["a sound form", {}, null],
  ])("refuses: %s", (_label, over, refusal) => {
    expect(productFormRefusal(form(over))).toBe(refusal);
  });

  it("sets the default portion to the new price and moves the product to its new category's end", () => {
    const out = withProduct(catalog(), form({ price: 120, categoryId: "i", showInQuickSale: false }), 1000);
    const cats = out?.categories ?? [];
    expect(cats[0].products.map((p) => p.id)).toEqual(["sis"]);
    expect(cats[1].products.map((p) => p.id)).toEqual(["ayran", "kofte"]);
    const kofte = findProduct(cats, "kofte");
    expect(kofte?.portions.map((p) => p.price)).toEqual([120, 60]);
    expect(kofte).toMatchObject({ price: 120, showInQuickSale: false, stockMode: "recipe", stockItemId: null });
  });

  it("keeps a stock card only for direct tracking and saves nothing into a missing category", () => {
    const direct = withProduct(catalog(), form({ stockMode: "direct", stockItemId: "card-1" }), 1000);
    expect(findProduct(direct?.categories ?? [], "kofte")?.stockItemId).toBe("card-1");
    const none = withProduct(catalog(), form({ stockMode: "none", stockItemId: "card-1" }), 1000);
    expect(findProduct(none?.categories ?? [], "kofte")?.stockItemId).toBeNull();
    expect(withProduct(catalog(), form({ categoryId: "gone" }), 1000)).toBeNull();
  });

  it("a counted product saved on no tracking keeps counting; another mode ends the count", () => {
    const counted = normalizeCategories([{ id: "k", name: "Izgaralar", products: [{ id: "kola", name: "Kola", price: 30, stock: 5 }] }]);
    const kept = withProduct(counted, form({ id: "kola", name: "Kola", price: 35, stockMode: "none" }), 1000);
    expect(kept?.product.stockMode).toBeUndefined();
    expect(kept?.product.stock).toBe(5);
    expect(withProduct(counted, form({ id: "kola", name: "Kola", stockMode: "recipe" }), 1000)?.product.stockMode).toBe("recipe");
  });

  it("starts a new product with its form's automatic-picture choice", () => {
    const out = withProduct(catalog(), form({ id: null, name: "Pide", autoImage: true }), 1000);
    expect(out?.product.id).toMatch(/^local-[0-9a-z]{8}$/);
    expect(out?.product).toMatchObject({ imageStatus: "pending", autoImage: true, portions: [], stock: null });
  });
});

describe("portions, removables and sides", () => {
  it("names a nameless portion by its place and takes the default portion's price", () => {
    const portions = catalogView(catalog()).portions.map((p) => (p.id === "tam" ? { ...p, price: 90 } : { ...p, name: " " }));
    portions.push({ id: "new", productId: "sis", name: "", price: 0, isDefault: false, factor: 0, overrides: [] });
    const out = withPortions(catalog(), portions);
    const kofte = findProduct(out, "kofte");
    expect(kofte?.portions.map((p) => [p.name, p.price])).toEqual([["Tam", 90], ["Porsiyon 2", 60]]);
    expect(kofte?.price).toBe(90);
    expect(findProduct(out, "sis")?.portions).toEqual([{ id: "new", name: "Porsiyon 1", price: 0, isDefault: false, factor: 1 }]);
    expect(findProduct(out, "sis")?.price).toBe(150);
  });

  it("writes removables with their stock link and state", () => {
    const out = withRemovables(catalog(), [
      { id: "r1", productId: "kofte", name: "Soğan olmasın", stockGroup: "Sebze", stockItemId: "sogan", active: true },
      { id: "r2", productId: "kofte", name: "Domates olmasın", stockGroup: "", stockItemId: "", active: false },
    ]);
    expect(findProduct(out, "kofte")?.removables).toEqual([
      { id: "r1", name: "Soğan olmasın", stockGroup: "Sebze", stockItemId: "sogan" },
      { id: "r2", name: "Domates olmasın", stockGroup: "", stockItemId: null, active: false },
    ]);
  });

  it("drops side links to the product itself and to missing products, and takes the rule", () => {
    const out = withSides(
      catalog(),
      [
        { id: "kofte:ayran", productId: "kofte", linkedProductId: "ayran" },
        { id: "kofte:kofte", productId: "kofte", linkedProductId: "kofte" },
        { id: "kofte:gone", productId: "kofte", linkedProductId: "gone" },
      ],
      { productId: "kofte", sidePricing: "included", sideRequired: true },
    );
    expect(findProduct(out, "kofte")).toMatchObject({ sideProductIds: ["ayran"], sidePricing: "included", sideRequired: true });
  });
});
