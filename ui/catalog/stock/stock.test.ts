import { afterEach, describe, expect, it, vi } from "vitest";
import { routeFetch } from "../../core/testing/fakeFetch";
import { normalizeCategories } from "../records";
import { findProduct } from "../rules";
import { getCatalog, resetCatalogStoreForTests, saveCatalog } from "../store";
import { linkAfterCardSave, linkAfterLoad, loadStockBook, saveRecipes, saveStockCard, type StockCard } from "./stockBook";
import {
  countedCardRefusal,
  ingredientCardRefusal,
  marginPercent,
  movementRefusal,
  recipeAddRefusal,
  recipeLineCost,
  stockState,
} from "./stockRules";

const R = "rest-stock";

const card = (over: Partial<StockCard> = {}): StockCard => ({
  id: "kiyma",
  name: "Kıyma",
  group: "Et",
  unit: "kg",
  qty: 10,
  min: 2,
  unitCost: 80,
  kind: "malzeme",
  productKey: null,
  saleConsumption: 1,
  active: true,
  ...over,
});

afterEach(() => {
  resetCatalogStoreForTests();
  vi.unstubAllGlobals();
});

describe("recipe line cost", () => {
  it.each<[unknown, "kg" | "g" | "lt" | "ml" | "adet", "kg" | "g" | "lt" | "ml" | "adet", number, number | null]>([
    [250, "g", "kg", 80, 20],
    ["0,15", "kg", "kg", 80, 12],
    [150, "g", "kg", 79.99, 11.99],
    [1, "g", "kg", 0.5, 0],
    [2, "kg", "g", 0.03, 60],
    [330, "ml", "lt", 10, 3.3],
    [100, "ml", "kg", 80, null],
    [2, "adet", "adet", 7.5, 15],
    ["yok", "kg", "kg", 80, null],
  ])("%j %s on a card in %s at %s", (amount, lineUnit, cardUnit, cost, expected) => {
    expect(recipeLineCost(amount, lineUnit, cardUnit, cost)).toBe(expected);
  });

  it.each([[100, 40, 60], [100, 120, 0], [0, 10, 0], [3, 1, 66.667]])("margin of %s with cost %s", (price, cost, margin) => {
    expect(marginPercent(price, cost)).toBe(margin);
  });

  it.each([[{ qty: 0, min: 2 }, "Stok Yok"], [{ qty: 1, min: 2 }, "Kritik"], [{ qty: 2, min: 2 }, "Azaldı"], [{ qty: 3, min: 2 }, "Normal"]])(
    "state of %j",
    (c, state) => expect(stockState(c)).toBe(state),
  );
});

describe("stock dialog refusals", () => {
  it.each<[string, string | null]>([
    ["5", "Mevcut stoktan fazla çıkış yapılamaz."],
    ["3", null],
    ["0", "Miktar sıfırdan büyük olmalı."],
    ["-1", "Geçerli bir malzeme ve miktar gir."],
    ["abc", "Geçerli bir malzeme ve miktar gir."],
  ])("goods out of %s from 3", (qty, refusal) => {
    expect(movementRefusal({ qty: 3 }, "CIKIS", qty, "")).toBe(refusal);
  });

  it.each<[Parameters<typeof movementRefusal>, string | null]>([
    [[{ qty: 3 }, "SAYIM", "0", ""], null],
    [[undefined, "GIRIS", "1", ""], "Geçerli bir malzeme ve miktar gir."],
    [[{ qty: 3 }, "GIRIS", "2,5", "12,5"], null],
    [[{ qty: 3 }, "GIRIS", "2", "-4"], "Birim maliyet geçersiz."],
    [[{ qty: 3 }, "GIRIS", "2", "on"], "Birim maliyet geçersiz."],
  ])("movement %j", (args, refusal) => {
    expect(movementRefusal(...args)).toBe(refusal);
  });

  it.each([
    [{ name: "", min: 0, unitCost: 0 }, "Geçerli stok kartı bilgilerini gir."],
    [{ name: "Soğan", min: -1, unitCost: 0 }, "Geçerli stok kartı bilgilerini gir."],
    [{ name: "Soğan", min: 0, unitCost: Number.NaN }, "Geçerli stok kartı bilgilerini gir."],
    [{ name: "Soğan", min: 0, unitCost: 0, saleConsumption: 0 }, "Geçerli stok kartı bilgilerini gir."],
    [{ name: "Soğan", min: 1, unitCost: 12 }, null],
  ])("ingredient card %j", (draft, refusal) => {
    expect(ingredientCardRefusal(draft)).toBe(refusal);
  });

  it.each([
    [{ productKey: null, qty: 1, min: 0 }, "Satış ürününü seç."],
    [{ productKey: "p", qty: 1.5, min: 0 }, "Stok ve minimum adet 0 veya daha büyük tam sayı olmalı."],
    [{ productKey: "p", qty: -1, min: 0 }, "Stok ve minimum adet 0 veya daha büyük tam sayı olmalı."],
    [{ productKey: "p", qty: 0, min: 0 }, null],
  ])("counted card %j", (draft, refusal) => {
    expect(countedCardRefusal(draft)).toBe(refusal);
  });

  it.each([
    ["", 1, "Geçerli stok malzemesi ve miktarı seç."],
    ["kiyma", 0, "Geçerli stok malzemesi ve miktarı seç."],
    ["kiyma", 0.1, "Bu malzeme reçetede var. Miktarını tabloda düzenle."],
    ["sogan", 0.03, null],
  ])("recipe line %s × %s", (cardId, amount, refusal) => {
    expect(recipeAddRefusal([{ id: "l1", productId: "kofte", stockItemId: "kiyma", amount: 0.15 }], "kofte", cardId, amount)).toBe(refusal);
  });
});

describe("linking counted cards and products", () => {
  const catalog = () =>
    normalizeCategories([
      {
        id: "c",
        name: "İçecekler",
        products: [
          { id: "kola", name: "Kola", stockMode: "direct", stockItemId: null },
          { id: "ayran", name: "Ayran", stockMode: "recipe" },
          { id: "su", name: "Su", stockMode: "direct", stockItemId: "kola-card" },
        ],
      },
    ]);

  it("after a load, links only products not on recipe or no tracking", () => {
    const out = linkAfterLoad(catalog(), [card({ id: "kola-card", kind: "adetli", productKey: "kola" }), card({ id: "ayran-card", kind: "adetli", productKey: "ayran" })]);
    expect(findProduct(out ?? [], "kola")).toMatchObject({ stockMode: "direct", stockItemId: "kola-card" });
    expect(findProduct(out ?? [], "ayran")).toMatchObject({ stockMode: "recipe", stockItemId: null });
  });

  it("after a card save, the named product tracks it and another one lets go", () => {
    const out = linkAfterCardSave(catalog(), card({ id: "kola-card", kind: "adetli", productKey: "ayran" }));
    expect(findProduct(out ?? [], "ayran")).toMatchObject({ stockMode: "direct", stockItemId: "kola-card" });
    expect(findProduct(out ?? [], "su")).toMatchObject({ stockMode: "recipe", stockItemId: null });
  });
});

describe("stock book calls", () => {
  const serverCard = { id: "old-1", name: "Kıyma", group: "Et", unit: "kg", qty: 7, min: 2, unitCost: 80, kind: "malzeme", productKey: null, saleConsumption: 1, active: true };

  it("moves the older local book over once, while the server's book is empty", async () => {
    localStorage.setItem(`velmor-pos-stock-book:${R}`, JSON.stringify({ items: [{ ...serverCard, kind: "hazır ürün", group: " " }, { id: 5, name: "x" }], movements: [] }));
    localStorage.setItem(`velmor-pos-recipes:${R}`, JSON.stringify([{ id: "l1", productId: "kofte", stockItemId: "old-1", amount: 0.15 }]));
    let items: unknown[] = [];
    const calls = routeFetch({
      "GET /auth/business/stock": () => ({ status: 200, body: { items, movements: [], recipes: [], groups: [] } }),
      "POST /auth/business/stock/import": (init) => {
        items = (JSON.parse(String(init.body)) as { items: unknown[] }).items;
        return { status: 200, body: {} };
      },
    });
    const first = await loadStockBook(R);
    expect(first.ok && first.book.items.map((c) => [c.id, c.kind, c.group])).toEqual([["old-1", "adetli", "Diğer"]]);
    const imported = JSON.parse(String(calls.find((c) => c.route === "POST /auth/business/stock/import")?.init.body));
    expect(imported.recipes).toEqual([{ id: "l1", productId: "kofte", stockItemId: "old-1", amount: 0.15 }]);
    await loadStockBook(R);
    expect(calls.filter((c) => c.route === "POST /auth/business/stock/import")).toHaveLength(1);
    expect(first.ok && first.book.operatorName).toBe("Sistem");
  });

  it("shows the closed session on 401 and the fallback when the server says nothing", async () => {
    routeFetch({ "GET /auth/business/stock": { status: 500 } });
    expect(await loadStockBook(R)).toEqual({ ok: false, message: "Stok kaydı açılamadı." });
    routeFetch({ "GET /auth/business/stock": { status: 401 }, "POST /auth/business/refresh": { status: 401 } });
    expect(await loadStockBook(R)).toEqual({ ok: false, message: "Oturum kapandı. Yeniden giriş yapın." });
  });

  it("sends an edited card with its id whatever its form, and without the cached quantity", async () => {
    const bodies: Array<Record<string, unknown>> = [];
    routeFetch({
      "POST /auth/business/stock/items": (init) => {
        const body = JSON.parse(String(init.body)) as Record<string, unknown>;
        bodies.push(body);
        return { status: 200, body: { item: { ...serverCard, ...body, id: body.id ?? "11111111-2222-4333-8444-555555555555", qty: 7 }, created: body.id === undefined } };
      },
    });
    const edited = await saveStockCard(R, { ...card({ id: "old-1", qty: 99 }), min: 3 }, card({ id: "old-1" }));
    expect(edited).toMatchObject({ ok: true, message: "Stok kartı güncellendi." });
    expect(bodies[0]).toMatchObject({ id: "old-1", min: 3 });
    expect("qty" in bodies[0]).toBe(false);
    const created = await saveStockCard(R, card({ name: "Soğan", qty: 4, group: "" }), null);
    expect(created).toMatchObject({ ok: true, message: "Stok kartı oluşturuldu." });
    expect(bodies[1]).toMatchObject({ qty: 4, group: "Diğer", productKey: null });
    expect("id" in bodies[1]).toBe(false);
  });

  it("a saved counted card switches its product from recipe to direct tracking", async () => {
    saveCatalog(R, normalizeCategories([{ id: "c", name: "İçecekler", products: [{ id: "kola", name: "Kola", stockMode: "recipe" }] }]));
    routeFetch({ "POST /auth/business/stock/items": { status: 200, body: { item: { ...serverCard, id: "k1", kind: "adetli", unit: "adet", productKey: "kola" }, created: true } } });
    await saveStockCard(R, card({ kind: "adetli", unit: "adet", productKey: "kola" }), null);
    expect(findProduct(getCatalog(R), "kola")).toMatchObject({ stockMode: "direct", stockItemId: "k1" });
  });

  it("posts only the recipes whose lines changed, amounts as text", async () => {
    const calls = routeFetch({ "POST /auth/business/stock/recipes": { status: 200, body: {} } });
    const before = [
      { id: "a", productId: "kofte", stockItemId: "kiyma", amount: 0.15 },
      { id: "b", productId: "pide", stockItemId: "kiyma", amount: 0.1 },
    ];
    const after = [{ id: "a2", productId: "kofte", stockItemId: "kiyma", amount: 0.15 }, { id: "c", productId: "kofte", stockItemId: "sogan", amount: 30, unit: "g" as const }, before[1]];
    expect(await saveRecipes(before, after, [card()])).toEqual({ ok: true, message: "Reçete kaydedildi." });
    const posted = calls.filter((c) => c.route === "POST /auth/business/stock/recipes").map((c) => JSON.parse(String(c.init.body)));
    expect(posted).toEqual([
      { productKey: "kofte", lines: [{ stockItemId: "kiyma", amount: "0.15", unit: "kg" }, { stockItemId: "sogan", amount: "30", unit: "g" }] },
    ]);
  });
});
