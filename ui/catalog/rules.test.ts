import { describe, expect, it } from "vitest";
import { normalizeCategories, normalizeProduct, type Category, type Product } from "./records";
import {
  categoriesForChannel,
  effectiveStockMode,
  isSoldOut,
  isVisibleIn,
  portionPrice,
  productImageUrl,
  requiresSide,
  unitPriceFor,
  usesCountStock,
} from "./rules";
import { applyCountStockTo, countStockDeltas } from "./countStock";
import { buildConsumeLines } from "./consume";
import { formatQuantity, parseQuantity } from "./quantity";

function p(raw: Record<string, unknown>): Product {
  const out = normalizeProduct({ id: "p", name: "Ürün", ...raw });
  if (!out) throw new Error("dropped");
  return out;
}

function catalog(...products: Record<string, unknown>[]): Category[] {
  return normalizeCategories([{ id: "c", name: "Menü", products: products.map((raw) => ({ name: "Ürün", ...raw })) }]);
}

describe("visibility", () => {
  it.each<[Record<string, unknown>, boolean, boolean, boolean]>([
    [{}, true, true, true],
    [{ active: false }, false, false, false],
    [{ showOnTable: false }, false, true, true],
    [{ showInQuickSale: false }, true, false, true],
    [{ showInDelivery: false }, true, true, false],
  ])("%j → table %s, quick %s, delivery %s", (raw, table, quick, delivery) => {
    const product = p(raw);
    expect([isVisibleIn(product, "table"), isVisibleIn(product, "quick"), isVisibleIn(product, "delivery")]).toEqual([
      table,
      quick,
      delivery,
    ]);
    expect(isVisibleIn(product, "qr")).toBe(delivery); // any other channel follows delivery
  });

  it("leaves out inactive categories and categories with nothing to show", () => {
    const cats = normalizeCategories([
      { id: "a", name: "A", products: [{ id: "1", name: "x" }, { id: "2", name: "y", showOnTable: false }] },
      { id: "b", name: "B", active: false, products: [{ id: "3", name: "z" }] },
      { id: "c", name: "C", products: [{ id: "4", name: "w", active: false }] },
    ]);
    const view = categoriesForChannel(cats, "table");
    expect(view.map((c) => [c.id, c.products.map((x) => x.id)])).toEqual([["a", ["1"]]]);
  });
});

describe("stock mode and count stock", () => {
  it.each<[Record<string, unknown>, string, boolean]>([
    [{}, "recipe", false],
    [{ stock: 5 }, "none", true],
    [{ stock: 0 }, "none", true],
    [{ stockItemId: "st1" }, "direct", false],
    [{ stockItemId: "st1", stock: 5 }, "direct", false],
    [{ stockMode: "recipe", stock: 5 }, "recipe", false],
    [{ stockMode: "none", stock: 5 }, "none", false],
  ])("%j → mode %s, count stock %s", (raw, mode, counts) => {
    expect(effectiveStockMode(p(raw))).toBe(mode);
    expect(usesCountStock(p(raw))).toBe(counts);
  });

  it("sold out only at a count of 0", () => {
    expect(isSoldOut(p({ stock: 0 }))).toBe(true);
    expect(isSoldOut(p({ stock: 1 }))).toBe(false);
    expect(isSoldOut(p({ stock: null }))).toBe(false);
  });

  const cats = catalog(
    { id: "kola", stock: 1 },
    { id: "ayran", stock: 0 },
    { id: "dürüm", stock: 3, sideProductIds: ["kola", "ayran"] },
    { id: "çorba" },
    { id: "su", stock: 10, stockItemId: "st-su" },
  );

  it("gives deltas only for products that count stock", () => {
    expect(countStockDeltas(cats, "dürüm", -1, "kola")).toEqual([
      { productId: "dürüm", delta: -1 },
      { productId: "kola", delta: -1 },
    ]);
    expect(countStockDeltas(cats, "çorba", -1, "su")).toEqual([]);
    expect(countStockDeltas(cats, "dürüm", 0, "kola")).toEqual([]);
    expect(countStockDeltas(cats, "yok", -1)).toEqual([]);
  });

  it("answers short and changes nothing when any count would fall below 0", () => {
    // A product with count 1 together with a side product at 0.
    const { result, categories } = applyCountStockTo(cats, countStockDeltas(cats, "kola", -1, "ayran"));
    expect(result).toBe("short");
    expect(categories).toBeNull();
  });

  it("sums deltas per product and ignores unknown, uncounted and zero changes", () => {
    const { result, categories } = applyCountStockTo(cats, [
      { productId: "dürüm", delta: -1 },
      { productId: "dürüm", delta: -2 },
      { productId: "kola", delta: -1 },
      { productId: "kola", delta: 1 },
      { productId: "çorba", delta: -4 },
      { productId: "yok", delta: -1 },
    ]);
    expect(result).toBe("ok");
    const stock = (id: string) => categories?.[0].products.find((x) => x.id === id)?.stock;
    expect([stock("dürüm"), stock("kola"), stock("çorba")]).toEqual([0, 1, null]);
    expect(applyCountStockTo(cats, [{ productId: "çorba", delta: -1 }])).toEqual({ result: "ok", categories: null });
  });
});

describe("prices", () => {
  const product = p({
    price: 100,
    portions: [
      { id: "yarim", name: "Yarım", price: 60 },
      { id: "bir-bucuk", name: "1,5 Porsiyon", price: 140.5 },
    ],
  });

  it.each<[string | null, number]>([
    [null, 100],
    ["yarim", 60],
    ["bir-bucuk", 140.5],
    ["silinmiş", 100],
  ])("portion %s costs %s", (portionId, price) => {
    expect(portionPrice(product, portionId)).toBe(price);
  });

  it.each<[string | undefined, number | null, number]>([
    ["extra", 15, 115],
    ["extra", 0.1 + 0.2, 100.3],
    ["extra", null, 100],
    ["included", 15, 100],
    [undefined, 15, 100],
  ])("side pricing %s with a side of %s gives %s", (sidePricing, sidePrice, expected) => {
    expect(unitPriceFor(p({ price: 100, sidePricing }), null, sidePrice)).toBe(expected);
  });

  it("adds the side to the portion price", () => {
    expect(unitPriceFor(p({ ...product, sidePricing: "extra" }), "yarim", 15.25)).toBe(75.25);
  });

  it("requires a side exactly when side products exist", () => {
    expect(requiresSide(p({ sideProductIds: ["a"] }))).toBe(true);
    expect(requiresSide(p({ sideRequired: true }))).toBe(false);
  });
});

describe("picture of a line", () => {
  it("takes the first non-empty picture in category order", () => {
    const cats = normalizeCategories([
      { id: "a", name: "A", products: [{ id: "x", name: "X" }] },
      { id: "b", name: "B", products: [{ id: "x", name: "X", imageUrl: "https://img.example.com/x.png" }] },
    ]);
    expect(productImageUrl(cats, "x")).toBe("https://img.example.com/x.png");
    expect(productImageUrl(cats, "y")).toBeNull();
  });
});

describe("quantities", () => {
  it.each<[unknown, string | null]>([
    ["1.5", "1.5"],
    [" 2,250 ", "2.25"],
    ["+3", "3"],
    ["0", "0"],
    [1.5, "1.5"],
    [0.1 + 0.2, "0.3"],
    ["999999999999.999999", "999999999999.999999"],
    ["1000000000000", null],
    ["1.1234567", null],
    ["-1", null],
    [-0.5, null],
    ["1e3", null],
    ["++1", null],
    ["", null],
    [".5", null],
    [NaN, null],
    [null, null],
  ])("%j reads as %s", (input, expected) => {
    const micro = parseQuantity(input);
    expect(micro === null ? null : formatQuantity(micro)).toBe(expected);
  });
});

describe("consumption lines", () => {
  const cats = catalog(
    {
      id: "dürüm",
      stockMode: "recipe",
      portions: [
        { id: "bir-bucuk", name: "1,5", price: 150, factor: 1.5 },
        { id: "tek", name: "Tek", price: 100 },
        {
          id: "büyük",
          name: "Büyük",
          price: 200,
          factor: 2,
          overrides: [
            { stockItemId: "lavaş", amount: 2, unit: "adet" },
            { stockItemId: "kıyma", amount: 0.0000001, unit: "kg" },
            { stockItemId: "tuz", amount: 0.125, unit: "g" },
          ],
        },
      ],
      removables: [
        { id: "r1", name: "Soğan", stockItemId: "st-soğan" },
        { id: "r2", name: "Işık Biber", stockItemId: "st-biber" },
        { id: "r3", name: "Domates", stockItemId: "st-domates", active: false },
        { id: "r4", name: "Maydanoz" },
      ],
      sideProductIds: ["ayran"],
    },
    { id: "ayran", stockItemId: "st-ayran" },
  );

  it("builds the product line with factor, removed items and overrides, then the side line", () => {
    expect(
      buildConsumeLines(cats, [
        {
          productId: "dürüm",
          qty: 2,
          portionId: "büyük",
          removed: [" SOĞAN ", "ışık biber", "Domates", "Maydanoz"],
          sideProductId: "ayran",
        },
      ]),
    ).toEqual([
      {
        productKey: "dürüm",
        qty: 2,
        mode: "recipe",
        portionFactor: "2",
        removedItemIds: ["st-soğan", "st-biber"],
        overrides: [
          { stockItemId: "lavaş", amount: "2", unit: "adet" },
          { stockItemId: "tuz", amount: "0.125", unit: "g" },
        ],
      },
      { productKey: "ayran", qty: 2, mode: "direct", portionFactor: "1", removedItemIds: [] },
    ]);
  });

  it.each<[string, Record<string, unknown>, string | null]>([
    ["a decimal factor", { portionId: "bir-bucuk" }, "1.5"],
    ["a portion without factor", { portionId: "tek" }, "1"],
    ["no portion", {}, "1"],
    ["an unknown portion", { portionId: "yok" }, "1"],
  ])("uses %s", (_name, extra, factor) => {
    const [line] = buildConsumeLines(cats, [{ productId: "dürüm", qty: 1, ...extra }]);
    expect(line.portionFactor).toBe(factor);
    expect(line).not.toHaveProperty("overrides");
  });

  it("skips lines whose product is missing or whose quantity is not a whole number of at least 1", () => {
    expect(
      buildConsumeLines(cats, [
        { productId: "yok", qty: 1 },
        { productId: "dürüm", qty: 0 },
        { productId: "dürüm", qty: 1.5 },
        { productId: "ayran", qty: 1, sideProductId: "yok" },
      ]),
    ).toEqual([{ productKey: "ayran", qty: 1, mode: "direct", portionFactor: "1", removedItemIds: [] }]);
  });
});
