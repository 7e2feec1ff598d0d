// importMenu over the platform stand-in's own menus (the files the server builds in).
import { afterEach, describe, expect, it } from "vitest";
import { getCatalog, resetCatalogStoreForTests, saveCatalog } from "../store";
import { importMenu, importSummary } from "./importMenu";
import migros from "../../../fixtures/platform-menus/migros.json";
import trendyol from "../../../fixtures/platform-menus/trendyol.json";
import yemeksepeti from "../../../fixtures/platform-menus/yemeksepeti.json";

const R = "rest-platforms";
const MENUS: Record<string, unknown> = { yemeksepeti, trendyol, migros };
// A fresh copy each time, as every fetch gives.
const menu = (platform: string): unknown => structuredClone(MENUS[platform]);

function product(name: string) {
  for (const category of getCatalog(R)) {
    const found = category.products.find((p) => p.name === name);
    if (found) return { ...found, category: category.name };
  }
  return undefined;
}

afterEach(() => resetCatalogStoreForTests());

describe("the stand-in platforms' menus", () => {
  it.each([
    ["yemeksepeti", { added: 7, updated: 0, categoriesAdded: 3 }, [["Adana Dürüm", "Dürümler", 185], ["Falafel Wrap", "Dürümler", 150], ["Ayran", "İçecekler", 25]]],
    ["trendyol", { added: 5, updated: 0, categoriesAdded: 2 }, [["Izgara Köfte", "Izgaralar", 240], ["Tavuk Şiş", "Izgaralar", 220.5], ["Künefe", "Tatlılar", 140]]],
    ["migros", { added: 5, updated: 0, categoriesAdded: 3 }, [["Kaşarlı Pide", "Pideler", 135.9], ["Su", "İçecekler", 0], ["Çoban Salata", "Salatalar", 80]]],
  ] as const)("%s imports once, and a second time only updates", (platform, first, expected) => {
    expect(importMenu(R, menu(platform))).toEqual(first);
    for (const [name, category, price] of expected) expect(product(name)).toMatchObject({ category, price });
    const afterFirst = getCatalog(R);

    const second = importMenu(R, menu(platform));
    expect(second).toEqual({ added: 0, updated: first.added, categoriesAdded: 0 });
    expect(importSummary(second)).toBe(`${first.added} ürün güncellendi ürün listesine aktarıldı.`);
    expect(getCatalog(R)).toEqual(afterFirst);
  });

  it("keeps counts from a menu that carries them, floored", () => {
    importMenu(R, menu("trendyol"));
    expect(product("Künefe")?.stock).toBe(12);
    expect(product("Kuzu Şiş")?.stock).toBe(0);
    expect(product("Sütlaç")?.stock).toBeNull();
  });

  it("an item without a price keeps the price the owner set", () => {
    importMenu(R, menu("migros"));
    saveCatalog(
      R,
      getCatalog(R).map((c) => ({ ...c, products: c.products.map((p) => (p.name === "Su" ? { ...p, price: 15 } : p)) })),
    );
    importMenu(R, menu("migros"));
    expect(product("Su")?.price).toBe(15);
  });

  it("all three menus land in one catalog; a shared category name is reused", () => {
    importMenu(R, menu("yemeksepeti"));
    const migros = importMenu(R, menu("migros"));
    expect(migros.categoriesAdded).toBe(2);
    expect(getCatalog(R).filter((c) => c.name === "İçecekler")).toHaveLength(1);
  });
});
