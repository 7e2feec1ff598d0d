import { describe, expect, it } from "vitest";
import {
  methodsInDisplayOrder,
  normalizeEnabledMethodIds,
  paymentMethodById,
  paymentMethodIdByName,
  PAYMENT_METHODS,
  toggleMethod,
} from "./paymentMethods";

describe("payment methods", () => {
  it("lists the thirty methods with their own icons for the four special ids", () => {
    expect(PAYMENT_METHODS.map((m) => m.id)).toEqual(Array.from({ length: 30 }, (_, i) => i + 4));
    expect(paymentMethodById(32)).toEqual({ id: 32, name: "Karma", icon: "mixed" });
    expect(paymentMethodById(33)?.icon).toBe("account");
    expect(paymentMethodById(11)?.icon).toBe("other");
    expect(paymentMethodById(3)).toBeNull();
    expect(paymentMethodById("4")).toBeNull();
  });

  it.each([
    ["Kapıda Nakit", 4],
    ["Nakit", 4],
    ["Kapıda Kart", 5],
    ["Kredi Kartı", 5],
    ["Online", 6],
    ["Sodexo", 11],
    ["sodexo", null],
    ["kapıda nakit", null],
    ["", null],
  ])("maps the platform name %j to %j", (name, id) => {
    expect(paymentMethodIdByName(name)).toBe(id);
  });

  it("reads stored lists: known ids in stored order without repeats, defaults for unusable lists", () => {
    expect(normalizeEnabledMethodIds({ table: [99, 33, 33, 5], quick: [], package: "x" })).toEqual({
      table: [33, 5],
      quick: [4, 5, 33],
      package: [4, 5, 6, 33],
    });
    expect(normalizeEnabledMethodIds(null).table).toEqual([4, 5, 33]);
    expect(methodsInDisplayOrder([33, 5]).map((m) => m.id)).toEqual([5, 33]);
  });

  it("refuses to switch off the last method of a channel", () => {
    const ids = normalizeEnabledMethodIds({ quick: [4] });
    expect(toggleMethod(ids, "quick", 4)).toEqual({ ok: false, message: "Hızlı Satış için en az bir ödeme türü aktif kalmalı." });
    const on = toggleMethod(ids, "quick", 11);
    expect(on.ok && on.ids.quick).toEqual([4, 11]);
    const off = toggleMethod(ids, "table", 5);
    expect(off.ok && off.ids.table).toEqual([4, 33]);
  });
});
