import { describe, expect, it } from "vitest";
import { normalizeCategories, type Category } from "./records";
import { mergePictures, rebaseCatalog } from "./merge";

type RawProduct = Record<string, unknown> & { id: string };
type RawCatalog = Record<string, RawProduct[]>; // category id → products

function build(raw: RawCatalog): Category[] {
  return normalizeCategories(
    Object.entries(raw).map(([id, products]) => ({
      id,
      name: id,
      products: products.map((product) => ({ name: product.id, ...product })),
    })),
  );
}

/** Category id → product id → the fields named in `fields`. */
function view(categories: Category[], fields: string[]): Record<string, Record<string, Record<string, unknown>>> {
  const out: Record<string, Record<string, Record<string, unknown>>> = {};
  for (const category of categories) {
    out[category.id] = {};
    for (const product of category.products) {
      const picked: Record<string, unknown> = {};
      for (const field of fields) picked[field] = (product as unknown as Record<string, unknown>)[field];
      out[category.id][product.id] = picked;
    }
  }
  return out;
}

const picture = (rev: number, name: string) => ({
  imageUrl: `https://img.example.com/${name}.webp`,
  imageStatus: "ready",
  imageSource: "shared",
  imageRevision: rev,
});

describe("rebase of this device's edits onto a newer server catalog", () => {
  it.each<{ name: string; base: RawCatalog; local: RawCatalog; server: RawCatalog; fields: string[]; expected: RawCatalog }>([
    {
      name: "two devices each sell one unit of stock 2: none left, not 1",
      base: { k: [{ id: "kola", stock: 2 }] },
      local: { k: [{ id: "kola", stock: 1 }] },
      server: { k: [{ id: "kola", stock: 1 }] },
      fields: ["stock"],
      expected: { k: [{ id: "kola", stock: 0 }] },
    },
    {
      name: "a restock on the server and a sale here both count",
      base: { k: [{ id: "kola", stock: 2 }] },
      local: { k: [{ id: "kola", stock: 1 }] },
      server: { k: [{ id: "kola", stock: 12 }] },
      fields: ["stock"],
      expected: { k: [{ id: "kola", stock: 11 }] },
    },
    {
      name: "an oversold count stops at 0 instead of reading as unlimited",
      base: { k: [{ id: "kola", stock: 1 }] },
      local: { k: [{ id: "kola", stock: 0 }] },
      server: { k: [{ id: "kola", stock: 0 }] },
      fields: ["stock"],
      expected: { k: [{ id: "kola", stock: 0 }] },
    },
    {
      name: "the owner's price change survives an unrelated stock sale here",
      base: { k: [{ id: "kola", price: 30, stock: 5 }] },
      local: { k: [{ id: "kola", price: 30, stock: 4 }] },
      server: { k: [{ id: "kola", price: 35, stock: 5 }] },
      fields: ["price", "stock"],
      expected: { k: [{ id: "kola", price: 35, stock: 4 }] },
    },
    {
      name: "this device's price change is kept where the server did not touch it",
      base: { k: [{ id: "kola", price: 30, description: "" }] },
      local: { k: [{ id: "kola", price: 32, description: "" }] },
      server: { k: [{ id: "kola", price: 30, description: "soğuk" }] },
      fields: ["price", "description"],
      expected: { k: [{ id: "kola", price: 32, description: "soğuk" }] },
    },
    {
      name: "a flag switched off here stays off; one switched on here stays on",
      base: { k: [{ id: "a" }, { id: "b", active: false }] },
      local: { k: [{ id: "a", active: false }, { id: "b" }] },
      server: { k: [{ id: "a", barcode: "869" }, { id: "b", active: false }] },
      fields: ["active", "barcode"],
      expected: { k: [{ id: "a", active: false, barcode: "869" }, { id: "b", barcode: "" }] },
    },
    {
      name: "the picture worker's newer picture is not reverted by this device's older copy",
      base: { k: [{ id: "kola", price: 30 }] },
      local: { k: [{ id: "kola", price: 31 }] },
      server: { k: [{ id: "kola", price: 30, ...picture(2000, "yeni") }] },
      fields: ["price", "imageUrl", "imageRevision"],
      expected: { k: [{ id: "kola", price: 31, imageUrl: "https://img.example.com/yeni.webp", imageRevision: 2000 }] },
    },
    {
      name: "a picture uploaded here beats the server's older one",
      base: { k: [{ id: "kola", ...picture(1000, "eski") }] },
      local: { k: [{ id: "kola", ...picture(3000, "bizim") }] },
      server: { k: [{ id: "kola", ...picture(2000, "sunucu") }] },
      fields: ["imageUrl", "imageRevision"],
      expected: { k: [{ id: "kola", imageUrl: "https://img.example.com/bizim.webp", imageRevision: 3000 }] },
    },
    {
      name: "products added on either side are kept; products removed on either side go",
      base: { k: [{ id: "a" }, { id: "b" }, { id: "c" }] },
      local: { k: [{ id: "a" }, { id: "c" }, { id: "yerel" }] },
      server: { k: [{ id: "a" }, { id: "b" }, { id: "sunucu" }] },
      fields: ["id"],
      expected: { k: [{ id: "a" }, { id: "sunucu" }, { id: "yerel" }] },
    },
    {
      name: "a product moved here goes to its new category's end",
      base: { k: [{ id: "a" }, { id: "b" }], t: [{ id: "c" }] },
      local: { k: [{ id: "b" }], t: [{ id: "c" }, { id: "a" }] },
      server: { k: [{ id: "a", price: 9 }, { id: "b" }], t: [{ id: "c" }] },
      fields: ["price"],
      expected: { k: [{ id: "b", price: 0 }], t: [{ id: "c", price: 0 }, { id: "a", price: 9 }] },
    },
    {
      name: "a product added here to a category the server removed keeps its category",
      base: { k: [{ id: "a" }], t: [] },
      local: { k: [{ id: "a" }], t: [{ id: "yeni" }] },
      server: { k: [{ id: "a" }] },
      fields: ["id"],
      expected: { k: [{ id: "a" }], t: [{ id: "yeni" }] },
    },
    {
      name: "a category removed here keeps a product another device added to it meanwhile",
      base: { k: [{ id: "a" }], t: [] },
      local: { k: [{ id: "a" }] },
      server: { k: [{ id: "a" }], t: [{ id: "yeni" }] },
      fields: ["id"],
      expected: { k: [{ id: "a" }], t: [{ id: "yeni" }] },
    },
    {
      name: "a category removed here keeps a product another device moved into it",
      base: { k: [{ id: "a" }, { id: "b" }], t: [] },
      local: { k: [{ id: "a" }, { id: "b" }] },
      server: { k: [{ id: "a" }], t: [{ id: "b" }] },
      fields: ["id"],
      expected: { k: [{ id: "a" }], t: [{ id: "b" }] },
    },
    {
      name: "a category removed here goes when its only product was removed here too",
      base: { k: [{ id: "a" }], t: [{ id: "b" }] },
      local: { k: [{ id: "a" }] },
      server: { k: [{ id: "a" }], t: [{ id: "b", price: 5 }] },
      fields: ["id"],
      expected: { k: [{ id: "a" }] },
    },
  ])("$name", ({ base, local, server, fields, expected }) => {
    const out = rebaseCatalog(build(base), build(local), build(server));
    expect(view(out, fields)).toEqual(view(build(expected), fields));
  });

  it("merges category fields the same way and drops categories removed here", () => {
    const base = normalizeCategories([
      { id: "a", name: "Kebap", order: 1, products: [] },
      { id: "b", name: "Tatlı", order: 2, products: [] },
      { id: "c", name: "Çorba", order: 3, products: [] },
    ]);
    const local = normalizeCategories([
      { id: "a", name: "Kebaplar", order: 1, products: [] },
      { id: "b", name: "Tatlı", order: 2, products: [] },
      { id: "d", name: "Salata", order: 4, products: [] },
    ]);
    const server = normalizeCategories([
      { id: "b", name: "Tatlı", order: 1, products: [] },
      { id: "a", name: "Kebap", order: 2, active: false, products: [] },
      { id: "c", name: "Çorba", order: 3, products: [] },
    ]);
    const out = rebaseCatalog(base, local, server);
    expect(out.map((c) => [c.id, c.name, c.order, c.active])).toEqual([
      ["b", "Tatlı", 1, undefined],
      ["a", "Kebaplar", 2, false],
      ["d", "Salata", 4, undefined],
    ]);
  });

  it("with no known base, this device's catalog wins but keeps the server's newer pictures", () => {
    const local = build({ k: [{ id: "kola", price: 31, ...picture(1000, "eski") }] });
    const server = build({ k: [{ id: "kola", price: 30, ...picture(2000, "yeni") }], t: [{ id: "x" }] });
    expect(view(rebaseCatalog(null, local, server), ["price", "imageRevision"])).toEqual({
      k: { kola: { price: 31, imageRevision: 2000 } },
    });
  });

  it("changes nothing when this device made no edit", () => {
    const base = build({ k: [{ id: "a", stock: 3 }] });
    const server = build({ k: [{ id: "a", stock: 1, price: 5 }, { id: "b" }] });
    expect(rebaseCatalog(base, base, server)).toEqual(server);
  });
});

describe("picture merge on save", () => {
  it("keeps the newer picture held in memory, and only that", () => {
    const current = build({ k: [{ id: "a", ...picture(2000, "yeni") }, { id: "b", ...picture(1000, "b") }] });
    const next = build({ k: [{ id: "a", price: 5, ...picture(1000, "eski") }, { id: "b", ...picture(3000, "b2") }] });
    expect(view(mergePictures(next, current), ["price", "imageUrl"])).toEqual({
      k: {
        a: { price: 5, imageUrl: "https://img.example.com/yeni.webp" },
        b: { price: 0, imageUrl: "https://img.example.com/b2.webp" },
      },
    });
  });
});
