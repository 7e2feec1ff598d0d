import { afterEach, describe, expect, it } from "vitest";
import { findProduct } from "../rules";
import { getCatalog, resetCatalogStoreForTests, saveCatalog } from "../store";
import { normalizeCategories, type Category } from "../records";
import { importMenu, importSummary, mergeMenu } from "./importMenu";

const R = "rest-import";

function catalogWith(products: Array<Record<string, unknown>>): Category[] {
  return normalizeCategories([{ id: "c1", name: "Izgaralar", order: 1, products }]);
}

function productNamed(categories: readonly Category[], name: string) {
  for (const category of categories) {
    const product = category.products.find((p) => p.name === name);
    if (product) return { category, product };
  }
  return undefined;
}

afterEach(() => resetCatalogStoreForTests());

describe("mergeMenu", () => {
  it.each([
    ["categories with items", { categories: [{ name: "Izgaralar", items: [{ name: "Köfte", price: "120,50" }] }] }, "Izgaralar", "Köfte", 120.5],
    ["category_name and products", { categories: [{ category_name: "Tatlılar", products: [{ product_name: "Künefe", price: 90 }] }] }, "Tatlılar", "Künefe", 90],
    ["untitled category counts from 1", { categories: [{ items: [{ title: "Ayran", productPrice: " 15 " }] }] }, "Kategori 1", "Ayran", 15],
    ["a flat product list reads each item's category", { products: [{ name: "Su", type: "İçecekler", price: 10 }] }, "İçecekler", "Su", 10],
    ["a flat list without a category goes to Genel", { products: [{ name: "Su", price: 10 }] }, "Genel", "Su", 10],
    ["a Genel group reads the item's section", { categories: [{ name: "Genel", items: [{ name: "Çay", section: "Sıcak", price: 8 }] }] }, "Sıcak", "Çay", 8],
    ["an object name with only en", { products: [{ name: { en: "Lemonade" }, price: 30 }] }, "Genel", "Lemonade", 30],
    ["an object name prefers tr", { products: [{ name: { tr: "Limonata", en: "Lemonade" }, price: 30 }] }, "Genel", "Limonata", 30],
    ["provider_name wins over name", { products: [{ provider_name: "Adana Dürüm", name: "adana", price: 1 }] }, "Genel", "Adana Dürüm", 1],
    ["a nameless item is numbered in its group", { products: [{ price: 5 }, { price: 6 }] }, "Genel", "Ürün #2", 6],
    ["an unreadable price falls to the next field", { products: [{ name: "Pide", price: "yok", productPrice: 70.456 }] }, "Genel", "Pide", 70.46],
    ["a new product without a price costs 0", { products: [{ name: "Pide", price: -3 }] }, "Genel", "Pide", 0],
  ])("%s", (_label, menu, categoryName, productName, price) => {
    const { categories } = mergeMenu([], menu, true);
    const found = productNamed(categories ?? [], productName);
    expect(found?.category.name).toBe(categoryName);
    expect(found?.product.price).toBe(price);
  });

  it.each([[null], [{}], [{ categories: [] }], [{ products: "x" }], [{ categories: [1, "a"] }]])("%j imports nothing", (menu) => {
    const result = mergeMenu(catalogWith([]), menu, true);
    expect(result.categories).toBeNull();
    expect(importSummary(result.counts)).toBe("Aktarılacak ürün yok.");
  });

  it("updates a product of the same name in the same category, keeping its price when the item has none", () => {
    const current = catalogWith([{ id: "p1", name: "Köfte", price: 150, description: "Eski", stock: 4 }]);
    const { categories, counts } = mergeMenu(
      current,
      { categories: [{ name: "Izgaralar", items: [{ name: "Köfte", price: "", description: "Yeni" }, { name: "Şiş", stock: 7.8 }] }] },
      true,
    );
    expect(counts).toEqual({ added: 1, updated: 1, categoriesAdded: 0 });
    const kofte = findProduct(categories ?? [], "p1");
    expect(kofte).toMatchObject({ price: 150, description: "Yeni", stock: 4 });
    expect(productNamed(categories ?? [], "Şiş")?.product).toMatchObject({ price: 0, stock: 7, stockItemId: null });
  });

  it("starts new products with the restaurant's automatic-picture default", () => {
    const on = mergeMenu([], { products: [{ name: "A" }] }, true).categories ?? [];
    const off = mergeMenu([], { products: [{ name: "A" }] }, false).categories ?? [];
    expect(on[0].products[0]).toMatchObject({ autoImage: true, imageStatus: "pending", imageRevision: 1, imageUrl: null });
    expect(off[0].products[0]).toMatchObject({ autoImage: false, imageStatus: "off", imageRevision: 1 });
  });
});

describe("importMenu", () => {
  it("saves the catalog and adds nothing when the same menu comes twice", () => {
    saveCatalog(R, catalogWith([{ id: "p1", name: "Köfte", price: 150 }]));
    const menu = {
      categories: [
        { name: "Izgaralar", items: [{ name: "Köfte", price: 160 }, { name: "Şiş", price: 170 }] },
        { name: "İçecekler", items: [{ name: "Ayran", price: 20 }] },
      ],
    };
    const first = importMenu(R, menu);
    expect(first).toEqual({ added: 2, updated: 1, categoriesAdded: 1 });
    expect(importSummary(first)).toBe("2 yeni ürün, 1 ürün güncellendi, 1 yeni kategori ürün listesine aktarıldı.");
    const afterFirst = getCatalog(R);

    const second = importMenu(R, menu);
    expect(second).toEqual({ added: 0, updated: 3, categoriesAdded: 0 });
    expect(importSummary(second)).toBe("3 ürün güncellendi ürün listesine aktarıldı.");
    expect(getCatalog(R)).toEqual(afterFirst);
    expect(findProduct(getCatalog(R), "p1")?.price).toBe(160);
  });

  it("reads the automatic-picture default from the device", () => {
    localStorage.setItem(`velmor-pos-auto-images:${R}`, "0");
    importMenu(R, { products: [{ name: "Su", price: 10 }] });
    expect(productNamed(getCatalog(R), "Su")?.product.imageStatus).toBe("off");
  });
});
