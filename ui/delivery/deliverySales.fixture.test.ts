// The delivery sales the server keeps at status 4 (fixtures/delivery-sales.json) must
// say what this reader makes of the same payloads: the server's tests check its side
// against the same file.
import { readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";

import { paymentMethodById } from "../tables/paymentMethods";
import { platformPayload, turkishPayload } from "./fixtures";
import { normalizePackage } from "./normalizePackage";
import type { PackageOrder } from "./packageOrder";

interface SaleLine {
  productId: string;
  name: string;
  portion: string;
  qty: number;
  unitMinor: number;
  lineMinor: number;
}
interface Case {
  name: string;
  payload: Record<string, unknown>;
  sale: {
    ref: string;
    orderNumber: string;
    customerName: string;
    grossMinor: number;
    discountMinor: number;
    payments: { methodId: number; name: string; amountMinor: number }[];
    lines: SaleLine[];
  };
}

const fixture = JSON.parse(
  readFileSync(join(dirname(fileURLToPath(import.meta.url)), "../../fixtures/delivery-sales.json"), "utf8"),
) as { cases: Case[] };

const minor = (lira: number) => Math.round(lira * 100);

// The order as a sale: a line per product, a line per priced extra.
function saleOf(order: PackageOrder) {
  const lines: SaleLine[] = [];
  for (const p of order.products) {
    const portion = p.optionCategories.find((g) => g.name.tr === "Porsiyon")?.options[0]?.name.tr ?? "";
    lines.push({
      productId: p.product,
      name: p.name.tr,
      portion,
      qty: p.count,
      unitMinor: minor(p.priceWithOption),
      lineMinor: minor(p.totalPriceWithOption),
    });
    for (const extra of p.extraIngredients ?? []) {
      if (extra.price > 0) {
        lines.push({ productId: "", name: extra.name, portion: "", qty: 1, unitMinor: minor(extra.price), lineMinor: minor(extra.price) });
      }
    }
  }
  const grossMinor = lines.reduce((sum, l) => sum + l.lineMinor, 0);
  const method = paymentMethodById(order.paymentMethod);
  return {
    ref: order.id,
    orderNumber: order.orderNumber,
    customerName: order.client.name,
    grossMinor,
    discountMinor: Math.max(0, grossMinor - minor(order.totalPrice)),
    payments: method ? [{ methodId: method.id, name: method.name, amountMinor: minor(order.totalPrice) }] : [],
    lines,
  };
}

describe("delivery sales fixture", () => {
  it("holds the delivery tests' payloads unchanged", () => {
    expect(fixture.cases[0].payload).toEqual(platformPayload());
    expect(fixture.cases[1].payload).toEqual(turkishPayload());
  });

  it.each(fixture.cases.map((c) => [c.name, c] as const))("reads %s as the server's sale", (_name, c) => {
    const order = normalizePackage(c.payload);
    expect(order).not.toBeNull();
    const { lines, payments, ...rest } = c.sale;
    const derived = saleOf(order as PackageOrder);
    expect(derived).toEqual({
      ...rest,
      payments: payments.map(({ methodId, name, amountMinor }) => ({ methodId, name, amountMinor })),
      lines: lines.map(({ productId, name, portion, qty, unitMinor, lineMinor }) => ({ productId, name, portion, qty, unitMinor, lineMinor })),
    });
  });
});
