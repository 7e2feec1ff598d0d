import { describe, expect, it } from "vitest";
import { normalizeCategories, normalizeProduct, type Product } from "./records";

const good = { id: "p1", name: "Adana Dürüm" };
const fp = "a".repeat(64);

function product(raw: Record<string, unknown>): Product {
  const out = normalizeProduct({ ...good, ...raw });
  if (!out) throw new Error("dropped");
  return out;
}

describe("product normaliser", () => {
  it("gives the defaults of a bare product", () => {
    expect(normalizeProduct(good)).toEqual({
      id: "p1",
      name: "Adana Dürüm",
      description: "",
      price: 0,
      stock: null,
      portions: [],
      removables: [],
      sideProductIds: [],
      imageUrl: null,
      imageStatus: null,
      imageSource: null,
      imageLocked: false,
      autoImage: true,
      representative: false,
      imageFingerprint: null,
      imageRevision: 0,
      barcode: "",
      stockItemId: null,
    });
  });

  it.each<[string, Record<string, unknown>, Partial<Product>]>([
    ["price is rounded to two decimals", { price: 12.345 }, { price: 12.35 }],
    ["a negative price reads 0", { price: -5 }, { price: 0 }],
    ["a text price reads 0", { price: "12" }, { price: 0 }],
    ["an infinite price reads 0", { price: Infinity }, { price: 0 }],
    ["stock is floored", { stock: 3.9 }, { stock: 3 }],
    ["zero stock is kept", { stock: 0 }, { stock: 0 }],
    ["negative stock keeps no count", { stock: -1 }, { stock: null }],
    ["text stock keeps no count", { stock: "4" }, { stock: null }],
    ["texts are trimmed", { name: "  Lahmacun ", description: " ince " }, { name: "Lahmacun", description: "ince" }],
    ["long descriptions are cut", { description: "x".repeat(900) }, { description: "x".repeat(500) }],
    ["side ids keep only texts", { sideProductIds: ["a", 3, null, "b"] }, { sideProductIds: ["a", "b"] }],
    ["https picture kept", { imageUrl: "https://img.example.com/a.webp" }, { imageUrl: "https://img.example.com/a.webp" }],
    ["http picture dropped", { imageUrl: "http://img.example.com/a.webp" }, { imageUrl: null }],
    ["picture with a blank dropped", { imageUrl: "https://img.example.com/a b.webp" }, { imageUrl: null }],
    ["picture over 1000 characters dropped", { imageUrl: `https://img.example.com/${"a".repeat(990)}` }, { imageUrl: null }],
    ["unknown picture status reads null", { imageStatus: "done", imageSource: "web" }, { imageStatus: null, imageSource: null }],
    ["known picture status kept", { imageStatus: "ready", imageSource: "upload" }, { imageStatus: "ready", imageSource: "upload" }],
    ["picture flags", { imageLocked: "yes", autoImage: false, representative: 1 }, { imageLocked: false, autoImage: false, representative: false }],
    ["fingerprint must be 64 lower-case hex", { imageFingerprint: fp.toUpperCase() }, { imageFingerprint: null }],
    ["fingerprint kept", { imageFingerprint: fp }, { imageFingerprint: fp }],
    ["picture revision floored", { imageRevision: 1700000000000.7 }, { imageRevision: 1700000000000 }],
    ["negative picture revision reads 0", { imageRevision: -3 }, { imageRevision: 0 }],
    ["empty stock item reads null", { stockItemId: "" }, { stockItemId: null }],
    ["unknown stock mode and side pricing absent", { stockMode: "auto", sidePricing: "free" }, {}],
    ["known stock mode and side pricing kept", { stockMode: "direct", sidePricing: "extra" }, { stockMode: "direct", sidePricing: "extra" }],
  ])("%s", (_name, raw, expected) => {
    expect(product(raw)).toMatchObject(expected);
    if (Object.keys(expected).length === 0) {
      expect(product(raw)).not.toHaveProperty("stockMode");
      expect(product(raw)).not.toHaveProperty("sidePricing");
    }
  });

  it("stores flags whose normal value is true only when false", () => {
    const flags = { active: false, showOnTable: true, showInQuickSale: "no", showInDelivery: false, sideRequired: true };
    const out = product(flags);
    expect(out).toMatchObject({ active: false, showInDelivery: false, sideRequired: true });
    expect(out).not.toHaveProperty("showOnTable");
    expect(out).not.toHaveProperty("showInQuickSale");
    expect(product({ sideRequired: false })).not.toHaveProperty("sideRequired");
  });

  it.each([
    ["no id", { name: "x" }],
    ["blank id", { id: " ", name: "x" }],
    ["no name", { id: "p" }],
    ["blank name", { id: "p", name: "   " }],
    ["not an object", "p1"],
    ["a list", [good]],
  ])("drops a product with %s", (_name, raw) => {
    expect(normalizeProduct(raw)).toBeNull();
  });

  it("reads removables from the older key only when removables is not a list", () => {
    const older = [{ id: "r1", name: "Soğan" }];
    expect(product({ contents: older }).removables).toEqual([
      { id: "r1", name: "Soğan", stockItemId: null, stockGroup: "" },
    ]);
    expect(product({ removables: [], contents: older }).removables).toEqual([]);
  });

  it("drops damaged portions, overrides and removables one by one", () => {
    const out = product({
      portions: [
        { id: "a", name: "Tek", price: 100, isDefault: true, factor: 1.5 },
        { id: "b", name: "Duble", price: "150" }, // price not a number: dropped
        { id: "c", name: "Yarım", price: 60.555, factor: 0, overrides: [] },
        {
          id: "d",
          name: "Büyük",
          price: 200,
          factor: -1,
          overrides: [
            { stockItemId: "kıyma", amount: 0.25, unit: "kg" },
            { stockItemId: "kıyma", amount: 0, unit: "kg" },
            { stockItemId: "lavaş", amount: 1, unit: "paket" },
            { amount: 1, unit: "adet" },
          ],
        },
        null,
      ],
      removables: [
        { id: "r1", name: " Soğan ", stockItemId: "", stockGroup: 4, active: false },
        { id: "r2", name: "" },
        { id: "r3", name: "Domates", stockItemId: "st-dom", stockGroup: "Sebze", active: true },
      ],
    });
    expect(out.portions).toEqual([
      { id: "a", name: "Tek", price: 100, isDefault: true, factor: 1.5 },
      { id: "c", name: "Yarım", price: 60.555, isDefault: false },
      { id: "d", name: "Büyük", price: 200, isDefault: false, overrides: [{ stockItemId: "kıyma", amount: 0.25, unit: "kg" }] },
    ]);
    expect(out.removables).toEqual([
      { id: "r1", name: "Soğan", stockItemId: null, stockGroup: "", active: false },
      { id: "r3", name: "Domates", stockItemId: "st-dom", stockGroup: "Sebze" },
    ]);
  });
});

describe("category normaliser", () => {
  it("keeps valid categories, drops invalid ones and their invalid products", () => {
    const out = normalizeCategories([
      { id: "c1", name: "Kebaplar", order: 2, active: true, products: [good, { id: "x" }], extra: 1 },
      { id: "c2", name: "İçecekler", order: "3", active: false, description: " soğuk ", products: [] },
      { id: "c3", name: "Tatlılar" }, // products not a list
      { id: "c4", name: "Çorbalar", order: NaN, products: "none" },
      7,
    ]);
    expect(out.map((c) => c.id)).toEqual(["c1", "c2"]);
    expect(out[0]).toMatchObject({ order: 2, description: "" });
    expect(out[0]).not.toHaveProperty("active");
    expect(out[0]).not.toHaveProperty("extra");
    expect(out[0].products.map((p) => p.id)).toEqual(["p1"]);
    expect(out[1]).toEqual({ id: "c2", name: "İçecekler", products: [], description: "soğuk", active: false });
  });

  it("reads anything but a list as an empty catalog", () => {
    expect(normalizeCategories({ categories: [] })).toEqual([]);
    expect(normalizeCategories(null)).toEqual([]);
  });

  it("is stable: a normalised catalog normalises to the same JSON", () => {
    const once = normalizeCategories([{ id: "c", name: "K", products: [{ ...good, price: 3.333, active: false }] }]);
    expect(JSON.stringify(normalizeCategories(JSON.parse(JSON.stringify(once))))).toBe(JSON.stringify(once));
  });
});
