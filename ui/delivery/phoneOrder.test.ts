import { afterEach, describe, expect, it, vi } from "vitest";
import type { Product } from "../catalog/records";
import { normalizeProduct } from "../catalog/records";
import { getPendingStock } from "../catalog/stock/pendingStock";
import { BoardLoader } from "./boardLoader";
import { normalizePackage } from "./normalizePackage";
import { platformPayload } from "./fixtures";
import type { PackageRow } from "./orderSheet";
import {
  addToCart,
  buildDirectory,
  nextOrderNumber,
  phoneSuggestions,
  nameSuggestions,
  typeInto,
  type CartLine,
  type CustomerState,
} from "./phoneOrder";
import { createPhoneOrder, idForDraft, CREATE_FAILED_TEXT, type OrderDraft } from "./phoneOrderCreation";

const row = (telefon: string | undefined, musteriAdi: string, adres: string): PackageRow => ({
  id: `${telefon}-${musteriAdi}-${adres}`,
  siparisNo: "1",
  platform: "Manuel",
  musteriAdi,
  adres,
  siparisZamani: new Date(0).toISOString(),
  toplamTutar: 0,
  urunSayisi: 1,
  ...(telefon ? { telefon } : {}),
});

const ROWS = [
  row("0532 111 22 33", "Ayşe Yılmaz", "Moda Cad. 5"),
  row("+90 532 111 2233", "Ayşe Yılmaz", "Bahariye Cad. 9"),
  row("5321112233", "Ayşe Y.", "Moda Cad. 5"),
  row("532 111 22 3", "İsmail Işık", "Adres eklenmedi"),
  row(undefined, "Kemal Demir", "Kuşdili Sok. 1"),
];

const empty: CustomerState = { form: { phone: "", name: "", address: "", note: "" }, matched: null, addresses: [], selected: null, addressEntry: true };

describe("the customer directory", () => {
  const directory = buildDirectory(ROWS);

  it("groups one phone however written and keeps each address once", () => {
    expect(directory.map((e) => [e.key, e.name, e.addresses.map((a) => a.address)])).toEqual([
      ["tel:5321112233", "Ayşe Yılmaz", ["Moda Cad. 5", "Bahariye Cad. 9"]],
      ["ad:ismail ışık", "İsmail Işık", []], // nine digits are no phone; no address is no address
      ["ad:kemal demir", "Kemal Demir", ["Kuşdili Sok. 1"]],
    ]);
  });

  it.each([
    ["phone", "0532 111 22 33", "Ayşe Yılmaz"],
    ["phone", "+90 532 111 22 33", "Ayşe Yılmaz"],
    ["phone", "532 111 22 3", null],
    ["name", "KEMAL DEMİR", "Kemal Demir"],
    ["name", "  kemal demir ", "Kemal Demir"],
    ["name", "Kemal", null],
  ] as const)("typing %s %j recalls %j", (field, value, name) => {
    const next = typeInto(empty, directory, field, value);
    expect(next.matched?.name ?? null).toBe(name);
    if (name === "Kemal Demir") expect(next.form.address).toBe("Kuşdili Sok. 1");
  });

  it("forgets the saved addresses when the phone changes to another number", () => {
    const recalled = typeInto(empty, directory, "phone", "05321112233");
    expect(recalled.addresses).toHaveLength(2);
    expect(recalled.addressEntry).toBe(false);
    const changed = typeInto(recalled, directory, "phone", "05329998877");
    expect(changed.matched).toBeNull();
    expect(changed.addresses).toEqual([]);
    expect(changed.addressEntry).toBe(true);
  });

  it("suggests by digits and by name", () => {
    expect(phoneSuggestions(directory, "2233", null).map((e) => e.name)).toEqual(["Ayşe Yılmaz"]);
    expect(phoneSuggestions(directory, "11", null)).toEqual([]);
    expect(nameSuggestions(directory, "ı", null)).toEqual([]);
    expect(nameSuggestions(directory, "IŞ", null).map((e) => e.name)).toEqual(["İsmail Işık"]);
  });
});

it.each([
  [["1005", "A12"], "1006"],
  [[], "1001"],
  [["999", "12a"], "1001"],
])("numbers after %j: %s", (numbers, next) => {
  expect(nextOrderNumber(numbers.map((n) => normalizePackage({ ...platformPayload(), orderNumber: n })!))).toBe(next);
});

describe("the cart", () => {
  const product = (over: Record<string, unknown>) => normalizeProduct({ name: "x", price: 10, ...over })!;
  const products: Product[] = [
    product({ id: "kebap", name: "Kebap", price: 200, sideProductIds: ["pilav"], removables: [{ id: "r1", name: "Soğan" }, { id: "r2", name: "Biber" }] }),
    product({ id: "pilav", name: "Pilav", price: 40, stock: 2 }),
    product({ id: "ayran", name: "Ayran", price: 25 }),
    product({ id: "lahmacun", name: "Lahmacun", price: 75, removables: [{ id: "r1", name: "Soğan" }, { id: "r2", name: "Biber" }] }),
  ];
  let n = 0;
  const newId = () => `line-${++n}`;
  const add = (cart: CartLine[], id: string, side: string | null = null, removedIds: string[] = []) =>
    addToCart(cart, products, products.find((p) => p.id === id)!, { portionId: null, removedIds, sideProductId: side }, newId);

  it("merges the same choice and splits different removed ingredients", () => {
    let cart: CartLine[] = [];
    for (const removed of [["r2", "r1"], ["r1", "r2"], ["r1"]]) cart = (add(cart, "lahmacun", null, removed) as { cart: CartLine[] }).cart;
    expect(cart.map((l) => [l.qty, l.removed.join(",")])).toEqual([
      [2, "Biber,Soğan"],
      [1, "Soğan"],
    ]);
  });

  it("counts a side product's units against its stock", () => {
    let cart = (add([], "kebap", "pilav") as { cart: CartLine[] }).cart;
    cart = (add(cart, "kebap", "pilav") as { cart: CartLine[] }).cart;
    expect(add(cart, "pilav")).toEqual({ notice: "Stok yetersiz." });
    expect(add(cart, "kebap")).toEqual({ notice: "Yanında verilecek ürünü seçin." });
    expect("cart" in add(cart, "ayran")).toBe(true);
  });
});

describe("creating a phone order", () => {
  afterEach(() => vi.unstubAllGlobals());
  const draft: OrderDraft = {
    customer: { phone: "05321112233", name: "Ayşe Yılmaz", address: "Moda Cad. 5", note: "" },
    orderNote: "",
    paymentMethod: 4,
    cart: [{ id: "l1", productId: "ayran", name: "Ayran", portionId: null, portionName: "", unitPrice: 25, qty: 2, removed: [], sideProductId: null, sideName: "" }],
  };

  it("sends a lost answer's retry with the same id, so the server keeps one order", async () => {
    const server = new Map<string, Record<string, unknown>>();
    let loseAnswer = true;
    vi.stubGlobal("fetch", async (_url: string, init: RequestInit = {}) => {
      const body = JSON.parse(init.body as string) as { order: Record<string, unknown>; stock?: unknown };
      const id = body.order.id as string;
      if (!server.has(id)) server.set(id, { ...body.order, velmorPosId: String(1000000001 + server.size) });
      if (loseAnswer) {
        loseAnswer = false;
        throw new TypeError("Failed to fetch");
      }
      return new Response(JSON.stringify({ order: server.get(id) }), { status: 201 });
    });
    const loader = new BoardLoader(async () => [], () => {}, () => {});
    loader.switchTo("r-phone");
    const shown: string[] = [];
    const ctx = { restaurantId: "r-phone", district: "Kadıköy", city: "İstanbul", catalog: [], loader, orders: () => [], put: (o: { id: string }) => shown.push(o.id) };
    let ids = 0;
    const fresh = () => `id-${++ids}`;

    const first = idForDraft(null, draft, fresh);
    await expect(createPhoneOrder(ctx, first.id, draft, Date.now())).rejects.toThrow(CREATE_FAILED_TEXT);
    const again = idForDraft(first, { ...draft, cart: [...draft.cart] }, fresh);
    expect(again.id).toBe(first.id);
    const stored = await createPhoneOrder(ctx, again.id, draft, Date.now());
    expect(server.size).toBe(1);
    expect(stored.orderNumber).toBe("1001");
    expect(shown).toEqual([first.id]);
    expect(getPendingStock("r-phone", first.id)).toEqual([]); // no catalog, no lines

    // Another order is another id.
    expect(idForDraft(again, { ...draft, orderNote: "Acil" }, fresh).id).not.toBe(first.id);
  });
});
