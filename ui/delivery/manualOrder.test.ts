import { describe, expect, it } from "vitest";
import { buildManualOrder, type ManualOrderForm } from "./manualOrder";
import { normalizePackage } from "./normalizePackage";
import { ORDER_TIME } from "./fixtures";

const form = (patch: Partial<ManualOrderForm> = {}): ManualOrderForm => ({
  id: "8d3c0c1e-0000-4000-8000-000000000001",
  orderNumber: "1001",
  orderDate: ORDER_TIME,
  name: "Ali Veli",
  phone: " 0532 000 00 00 ",
  address: "",
  district: "",
  city: "Ankara",
  customerNote: "",
  orderNote: "Çabuk",
  paymentMethod: 4,
  lines: [
    { id: "c1", productId: "kofte", name: "Köfte", unitPrice: 19.999, qty: 2.9, portionId: "yarim", portionName: "Yarım" },
    { id: "c2", productId: "su", name: "Su", unitPrice: -1, qty: 1 },
  ],
  ...patch,
});

describe("manual orders", () => {
  it("builds a manual order that the platform reader reads back unchanged", () => {
    const order = buildManualOrder(form())!;
    expect(order).toMatchObject({
      address: { address1: "Adres eklenmedi", phone: "0532 000 00 00", city: "Ankara", district: null },
      status: 0,
      statusText: "Sipariş onay aşaması",
      paymentMethod: 4,
      paymentMethodText: { tr: "Nakit" },
      totalPrice: 40,
      provider: { slug: "manual", kaynak: "Manuel Sipariş" },
      orderSource: { type: "manual", platform: "manual", sourceApp: "VELMOR POS", platformOrderId: null },
      customerNote: null,
      orderNote: "Çabuk",
    });
    expect(order.velmorPosId).toBeUndefined();
    expect(order.products.map((p) => [p.count, p.price, p.totalPriceWithOption])).toEqual([[2, 20, 40]]);
    expect(normalizePackage(JSON.parse(JSON.stringify(order)))).toEqual(order);
  });

  it.each([
    ["a sample id", { id: "sample-1" }],
    ["no name", { name: "  " }],
    ["no order number", { orderNumber: "" }],
    ["a date a date cannot hold", { orderDate: 1e16 }],
    ["an unknown payment method", { paymentMethod: 3 }],
    ["no usable product", { lines: [{ id: "c", productId: "p", name: "n", unitPrice: 1, qty: 1e400 }] }],
  ])("builds nothing with %s", (_, patch) => {
    expect(buildManualOrder(form(patch as Partial<ManualOrderForm>))).toBeNull();
  });
});
