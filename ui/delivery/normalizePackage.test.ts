import fc from "fast-check";
import { describe, expect, it } from "vitest";
import { normalizePackage, normalizePackages } from "./normalizePackage";
import { platformKeyOf } from "./platforms";
import { toPackageRow, toOrderSheet } from "./orderSheet";
import { MAX_PRODUCTS, MAX_QUANTITY, roundMoney } from "./packageText";
import { ORDER_TIME, platformPayload, turkishPayload } from "./fixtures";

const with_ = (base: Record<string, unknown>, patch: Record<string, unknown>) => ({ ...base, ...patch });

describe("platform dialect", () => {
  it("reads a full payload into the record", () => {
    const order = normalizePackage(platformPayload())!;
    expect(order).toMatchObject({
      id: "ord-1",
      packageId: "ord-1",
      orderNumber: "TY-5501",
      orderDate: ORDER_TIME,
      velmorPosId: "1000000042",
      source: "velmorpos",
      status: 1,
      statusText: "Hazırlanıyor",
      totalPrice: 500,
      paymentMethod: 6,
      paymentMethodText: { tr: "Online", en: null },
      orderSource: { type: "Trendyol", platform: "trendyol", posOrderId: "ord-1", platformOrderId: "778899", sourceApp: "TY Go" },
      provider: { slug: "ty", kaynak: "Trendyol ( UberEats )", alici: "trendyol" },
      customer: { id: null, firstName: "Ayşe", lastName: "Nur Yılmaz" },
      address: { address1: "Bağdat Cad. 12", address2: null, district: "Kadıköy", city: "İstanbul", phone: "05320000000" },
      customerNote: "Zil bozuk",
      clientNote: "Zil bozuk",
      orderNote: "Çatal istemiyor",
      doNotKnock: null,
    });
    expect(order.client.name).toBe("Ayşe   Nur Yılmaz");
    expect(order.client.location).toEqual({ lat: 41.0082, lon: 28.9784, text: "Kapı yeşil" });
    const [burger, ayran] = order.products;
    expect(burger).toMatchObject({
      id: "p1", count: 2, product: "burger-01", note: "Az pişmiş", price: 150, optionPrice: 20,
      priceWithOption: 170, totalPrice: 300, totalOptionPrice: 40, totalPriceWithOption: 340,
      removedIngredients: ["Soğan"], extraIngredients: [{ name: "Cheddar", price: 15 }],
    });
    expect(burger.optionCategories[0].options[0]).toEqual({ name: { tr: "Büyük", en: "Büyük" }, remoteCode: "L", price: 20, optionCategories: [] });
    expect(ayran).toMatchObject({ id: "pos-1", product: "7", count: 1, name: { tr: "Ayran" }, price: 25, extraIngredients: null });
    expect(ayran.displayInfo.options.tr).toEqual(["Soğuk"]);
    expect(order.lines.map((l) => l.items.map((i) => i.packageItemId))).toEqual([["p1-1", "p1-2"], ["pos-1-1"]]);
  });

  it("uses given lines only when one survives per product, and drops items not explicitly uncancelled", () => {
    const lines = [
      { name: "Burger", productId: "burger-01", price: 150, items: [{ packageItemId: "x-1", lineItemId: 1, isCancelled: false }, { packageItemId: "x-2", lineItemId: 2 }] },
      { name: "Ayran", productId: "7", price: 25, items: [{ packageItemId: "y-1", lineItemId: 1.7, isCancelled: false }] },
    ];
    const kept = normalizePackage(with_(platformPayload(), { lines }))!;
    expect(kept.lines.map((l) => l.items)).toEqual([
      [{ packageItemId: "x-1", lineItemId: 1, isCancelled: false }],
      [{ packageItemId: "y-1", lineItemId: 1, isCancelled: false }],
    ]);
    const rebuilt = normalizePackage(with_(platformPayload(), { lines: lines.slice(0, 1) }))!;
    expect(rebuilt.lines[0].items.map((i) => i.packageItemId)).toEqual(["p1-1", "p1-2"]);
  });

  it.each([
    [{ totalPrice: -1 }, 380],
    [{ totalPrice: "500" }, 380],
    [{ totalPrice: 19.999 }, 20],
  ])("takes the total %j as %j (a missing total counts the priced extras)", (patch, total) => {
    expect(normalizePackage(with_(platformPayload(), patch))!.totalPrice).toBe(total);
  });

  it.each([
    ["Sipariş onay aşaması", 3, 0],
    ["hazırlanıyor", undefined, 1],
    ["Hazırlanıyor", 4, 1],
    ["bilinmiyor", 3, 3],
    [undefined, 9, 0],
  ])("resolves status name %j with id %j to %j", (statusText, status, expected) => {
    const order = normalizePackage(with_(platformPayload(), { statusText, status }))!;
    expect(order.status).toBe(expected);
  });

  it.each([
    [{ lat: 0, lon: 0 }, null],
    [{ latitude: "41,5", lng: "29" }, 41.5],
    [{ lat: 91, lon: 10 }, null],
    [{ lat: " ", lon: 10 }, null],
    [{ lat: null, latitude: "40,9923", lon: null, lng: "29,0311" }, 40.9923],
    [{ lat: null, latitude: 40.5, lon: null, lng: null, longitude: 29 }, 40.5],
  ])("reads the location %j", (location, lat) => {
    const order = normalizePackage(with_(platformPayload(), { client: { name: "A", location } }))!;
    expect(order.client.location.lat).toBe(lat);
  });

  it.each([
    ["123456789", undefined],
    ["12345678a0", undefined],
    [" 0123456789 ", "0123456789"],
    [1234567890, undefined],
  ])("keeps velmorPosId %j only when ten digits", (value, expected) => {
    expect(normalizePackage(with_(platformPayload(), { velmorPosId: value }))!.velmorPosId).toBe(expected);
  });

  it("leaves the payment empty for a missing or unknown method", () => {
    for (const paymentMethod of [undefined, 99, "6"]) {
      const order = normalizePackage(with_(platformPayload(), { paymentMethod }))!;
      expect(order.paymentMethod).toBeNull();
      expect(order.paymentMethodText.tr).toBeNull();
      expect(toPackageRow(order).odemeTuru).toBeUndefined();
      expect(toOrderSheet(order).odemeTuru).toBe("Ödeme Türü");
    }
  });

  it("prices options from the first positive price field, then priceInfo or pricing", () => {
    const product = (option: Record<string, unknown>) =>
      normalizePackage(with_(platformPayload(), {
        products: [{ name: "X", price: 1, count: 1, optionCategories: [{ name: { tr: "G" }, options: [{ name: { tr: "o" }, ...option }] }] }],
      }))!.products[0].optionCategories[0].options[0].price;
    expect(product({ price: 0, optionPrice: 2.505 })).toBe(2.51);
    expect(product({ pricing: { price: 3 } })).toBe(3);
    expect(product({ priceInfo: {}, pricing: { price: 3 } })).toBe(0);
  });
});

describe("platform names", () => {
  const keyOf = (platform: string, sourceApp = "") =>
    normalizePackage(with_(platformPayload(), { orderSource: { platform, sourceApp } }))!;

  it.each([
    ["Trendyol", "ty", "Trendyol"],
    ["TRENDYOL", "ty", "Trendyol"],
    ["getir", "getir", "GetirYemek"],
    ["GETIR", "getir", "GetirYemek"],
    ["GETİR", "getir", "GetirYemek"],
    ["Yemeksepeti", "ys", "Yemeksepeti"],
    ["YEMEKSEPETI", "ys", "Yemeksepeti"],
    ["ys", "ys", "Yemeksepeti"],
    ["Yemek Sepeti", "ys", "Yemeksepeti"],
    ["MIGROS", "migros", "MigrosYemek"],
    // Already lower-cased by Turkish rules somewhere on the way.
    ["mıgros", "migros", "MigrosYemek"],
    ["getır", "getir", "GetirYemek"],
    ["yemeksepetı", "ys", "Yemeksepeti"],
    ["trendyol go", "ty", "Trendyol"],
    ["Migros", "migros", "MigrosYemek"],
    ["manual", "manual", "Manuel"],
    ["Manuel", "manual", "Manuel"],
    ["Kuryem", "kuryem", "Manuel"],
  ])("%j gets provider %j and board key %j", (platform, slug, key) => {
    const order = keyOf(platform);
    expect(order.provider.slug).toBe(slug);
    expect(platformKeyOf(order)).toBe(key);
  });

  it("gives a Trendyol order sent by the Galaxy app to Getir", () => {
    const order = normalizePackage(with_(platformPayload(), {
      orderSource: { platform: "trendyol" },
      userInformation: { appName: "Galaxy" },
    }))!;
    expect(order.provider.slug).toBe("getir");
    expect(order.orderSource.sourceApp).toBe("Galaxy");
    expect(platformKeyOf(order)).toBe("GetirYemek");
  });

  it("keeps the payload's own provider when it is complete", () => {
    const provider = { slug: "pk", kaynak: "Paket Kanalı", alici: "pk" };
    expect(normalizePackage(with_(platformPayload(), { provider }))!.provider).toEqual(provider);
    expect(normalizePackage(with_(platformPayload(), { provider: { ...provider, alici: " " } }))!.provider.slug).toBe("ty");
  });
});

describe("Turkish dialect", () => {
  it("reads the cart into products with portion and side groups", () => {
    const order = normalizePackage(turkishPayload())!;
    expect(order).toMatchObject({
      orderNumber: "1001",
      orderDate: ORDER_TIME,
      paymentMethod: 5,
      status: 3,
      statusText: "yolda",
      totalPrice: 180,
      orderSource: { type: "manual", platform: "manual", sourceApp: "VELMOR POS" },
      provider: { slug: "manual" },
    });
    const [p] = order.products;
    expect(p).toMatchObject({ id: "pos-0", count: 3, product: "lahmacun", price: 60, totalPriceWithOption: 180, removedIngredients: ["Maydanoz"] });
    expect(p.optionCategories.map((g) => [g.name.tr, g.options[0].name.tr, g.options[0].remoteCode])).toEqual([
      ["Porsiyon", "Porsiyon", "p-buyuk"],
      ["Yan Ürün", "Ayran", "s1"],
    ]);
    expect(p.displayInfo.options.tr).toEqual(["Porsiyon", "Ayran"]);
    expect(order.lines[0].items.map((i) => i.packageItemId)).toEqual(["l1-1", "l1-2", "l1-3"]);
  });

  it("falls back to toplamTutar without products", () => {
    expect(normalizePackage(with_(turkishPayload(), { kalemler: [], toplamTutar: 42.426 }))!.totalPrice).toBe(42.43);
    expect(normalizePackage(with_(turkishPayload(), { kalemler: "x" }))!.totalPrice).toBe(0);
    // A negative amount to collect is damaged, as in the platform dialect.
    expect(normalizePackage(with_(turkishPayload(), { kalemler: [], toplamTutar: -40 }))!.totalPrice).toBe(0);
  });
});

describe("rejection rules", () => {
  const platform = platformPayload();
  const turkish = turkishPayload();
  it.each([
    ["not an object", [platform]],
    ["no order number in either dialect", { id: "x" }],
    ["sample id", with_(platform, { id: "sample-1" })],
    ["empty id", with_(platform, { id: " " })],
    ["empty order number", with_(platform, { orderNumber: "" })],
    ["no customer name", with_(platform, { client: {}, customer: { firstName: " " } })],
    ["no address", with_(platform, { address: { address1: "" }, client: { name: "A", deliveryAddress: {} } })],
    ["date not a number", with_(platform, { orderDate: "2025-03-14" })],
    ["date beyond what a date holds", with_(platform, { orderDate: 9e15 })],
    ["Turkish sample id", with_(turkish, { id: "sample-9" })],
    ["Turkish empty number", with_(turkish, { siparisNo: " " })],
    ["Turkish empty name", with_(turkish, { musteriAdi: "" })],
    ["Turkish empty address", with_(turkish, { adres: "" })],
    ["Turkish unreadable date", with_(turkish, { siparisZamani: "dün" })],
    ["Turkish date beyond what a date holds", with_(turkish, { siparisZamani: "+300000-01-01T00:00:00Z" })],
  ])("drops a payload with %s", (_, payload) => {
    expect(normalizePackage(payload)).toBeNull();
  });

  it("keeps the rest of a list when one payload is damaged", () => {
    expect(normalizePackages([platform, with_(platform, { id: "sample-2" }), 7, turkish]).map((o) => o.id)).toEqual(["ord-1", "tr-1"]);
  });

  it("skips product entries that break the rules", () => {
    const products = [
      { name: "", price: 1, count: 1 },
      { name: "no price", count: 1 },
      { name: "negative", price: -1, count: 1 },
      { name: "zero count", price: 1, count: 0.5 },
      { name: "huge count", price: 1, count: 1e9 },
      { name: "ok", price: 1, count: 0, quantity: 2 },
      "text",
    ];
    const order = normalizePackage(with_(platform, { products, totalPrice: undefined }))!;
    expect(order.products.map((p) => [p.name.tr, p.count, p.id])).toEqual([["ok", 2, "pos-5"]]);
    expect(order.lines[0].items).toHaveLength(2);
  });

  it("skips cart items with an unbounded quantity", () => {
    const item = (turkish.kalemler as Record<string, unknown>[])[0];
    for (const qty of [1e400, 1e9, MAX_QUANTITY + 1, 0, "2"]) {
      const order = normalizePackage(with_(turkish, { kalemler: [{ ...item, qty }] }))!;
      expect(order.products).toEqual([]);
    }
    const atCap = normalizePackage(with_(turkish, { kalemler: [{ ...item, qty: MAX_QUANTITY }] }))!;
    expect(atCap.lines[0].items).toHaveLength(MAX_QUANTITY);
  });
});

// Arbitrary JSON, biased towards the keys the normalisers read, and whole valid
// payloads of both dialects with parts of them replaced by such JSON.
const KEYS = [
  "id", "orderNumber", "siparisNo", "orderDate", "siparisZamani", "client", "name", "address", "address1", "products",
  "lines", "items", "count", "qty", "quantity", "price", "unitPrice", "kalemler", "musteriAdi", "adres", "totalPrice",
  "toplamTutar", "optionCategories", "options", "tr", "location", "lat", "lon", "orderSource", "platform", "status",
  "statusText", "paymentMethod", "odemeTuru", "extraIngredients", "removedIngredients", "displayInfo", "packageItemId",
  "lineItemId", "isCancelled", "provider", "productId", "velmorPosId", "removed", "portionId", "sideName",
] as const;
const SCALARS = [0, 1, -1, 2.5, 1e9, 1e308, Infinity, -Infinity, NaN, 8.64e15 + 1, MAX_QUANTITY, MAX_QUANTITY + 1, "", " ",
  "x", "sample-1", "1000000001", "2025-01-01T00:00:00Z", "+300000-01-01T00:00:00Z", "hazırlanıyor", "Kapıda Nakit",
  "MIGROS", "GETİR", "ys", "\u001b\u0070", true, false, null];

const { json } = fc.letrec<{ json: unknown; object: Record<string, unknown> }>((tie) => ({
  json: fc.oneof(
    { depthSize: "small" },
    fc.constantFrom(...SCALARS),
    fc.double(),
    fc.string({ maxLength: 12 }),
    fc.array(tie("json"), { maxLength: 4 }),
    tie("object"),
  ),
  object: fc.dictionary(fc.constantFrom(...KEYS), tie("json"), { maxKeys: 8 }),
}));

const damagedPayload = fc.tuple(
  fc.constantFrom(platformPayload, turkishPayload),
  fc.dictionary(fc.constantFrom(...KEYS), json, { maxKeys: 4 }),
  fc.array(fc.dictionary(fc.constantFrom(...KEYS), json, { maxKeys: 6 }), { maxLength: 4 }),
).map(([base, patch, items]) => {
  const payload: Record<string, unknown> = { ...base(), ...patch };
  // Damaged entries inside the product list of either dialect.
  if (items.length > 0) payload[Array.isArray(payload.kalemler) ? "kalemler" : "products"] = items;
  return payload;
});

describe("any JSON", () => {
  // Thousands of payloads take a while on a busy machine.
  it("never throws and always respects the caps", { timeout: 60_000 }, () => {
    let read = 0;
    fc.assert(
      fc.property(fc.oneof(json, damagedPayload), (payload) => {
        const order = normalizePackage(payload);
        if (!order) return;
        read++;
        expect(order.products.length).toBeLessThanOrEqual(MAX_PRODUCTS);
        for (const p of order.products) {
          expect(Number.isInteger(p.count) && p.count >= 1 && p.count <= MAX_QUANTITY).toBe(true);
          expect(Number.isFinite(p.totalPriceWithOption)).toBe(true);
        }
        expect(order.lines.length).toBeLessThanOrEqual(MAX_PRODUCTS);
        for (const l of order.lines) expect(l.items.length).toBeLessThanOrEqual(MAX_QUANTITY);
        expect(Number.isFinite(order.totalPrice) && order.totalPrice >= 0).toBe(true);
        expect(() => toPackageRow(order)).not.toThrow();
        expect(() => toOrderSheet(order)).not.toThrow();
      }),
      { seed: 857, numRuns: 2000 },
    );
    // The generator must reach the readers, not only the first rejection.
    expect(read).toBeGreaterThan(200);
  });
});

describe("money", () => {
  it.each([
    [19.999, 20],
    [0.1 + 0.2, 0.3],
    [1.005, 1.01],
    [2.675, 2.68],
    [NaN, 0],
    [1e308, 0],
  ])("rounds %j to %j", (x, y) => {
    expect(roundMoney(x)).toBe(y);
  });
});
