import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { normalizeCategories } from "../../catalog/records";
import { findProduct } from "../../catalog/rules";
import { getCatalog, resetCatalogStoreForTests, saveCatalog } from "../../catalog/store";
import { OnlineMonitor } from "../../core/online";
import { resetOutboxMemory, setCurrentScope } from "../../core/outbox";
import { routeFetch } from "../../core/testing/fakeFetch";
import { EMPTY_CHOICE } from "../orderEntry/orderLines";
import { addToCart, cartTotals, EMPTY_CART, lowerInCart, readDiscount, type Cart } from "./cart";
import { payQuickSale } from "./quickPay";
import { QuickSaleTab, useQuickSaleKeep } from "./QuickSaleTab";

const R = "r1";

function seed(): void {
  saveCatalog(
    R,
    normalizeCategories([
      {
        id: "icecek",
        name: "İçecekler",
        products: [
          { id: "ayran", name: "Ayran", price: 20, stock: 2 },
          { id: "cay", name: "Çay", price: 10 },
          { id: "gizli", name: "Gizli", price: 5, showInQuickSale: false },
        ],
      },
      { id: "yemek", name: "Yemekler", products: [{ id: "menu", name: "Köfte Menü", price: 100, sideProductIds: ["ayran"] }] },
    ]),
  );
}

const product = (id: string) => findProduct(getCatalog(R), id)!;
const stock = (id: string) => product(id).stock;
let n = 0;
const add = (cart: Cart, held: Cart[], id: string, sideId: string | null = null) =>
  addToCart(getCatalog(R), cart, held, product(id), { ...EMPTY_CHOICE, sideId }, `l${++n}`);

function must(change: ReturnType<typeof add>): Cart {
  if (!change.ok) throw new Error(change.message);
  return change.cart;
}

beforeEach(() => {
  localStorage.clear();
  seed();
});

afterEach(() => {
  resetCatalogStoreForTests();
  resetOutboxMemory();
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

describe("the cart", () => {
  it("counts the units of the cart and of every held sale, as product or as side, against the kept count", () => {
    const held = [must(add(EMPTY_CART, [], "ayran"))];
    const cart = must(add(EMPTY_CART, held, "cay"));
    expect(must(add(cart, held, "ayran")).lines.map((l) => [l.name, l.qty])).toEqual([["Çay", 1], ["Ayran", 1]]);
    const full = must(add(cart, held, "ayran"));
    expect(add(full, held, "ayran")).toEqual({ ok: false, message: "Stok yetersiz." });
    // A menu whose side is the counted product takes from the same count.
    expect(add(cart, [...held, full], "menu", "ayran")).toEqual({ ok: false, message: "Stok yetersiz." });
    expect(add(cart, held, "menu")).toEqual({ ok: false, message: "Yanında verilecek ürünü seçin." });
    // The same choices group into one line.
    expect(must(add(must(add(EMPTY_CART, [], "cay")), [], "cay")).lines.map((l) => l.qty)).toEqual([2]);
  });

  it.each<[string, string, number | null]>([
    ["empty is no discount", "", 0],
    ["thousands and a decimal comma", "1.234,50", 1234.5],
    ["a comma", "12,5", 12.5],
    ["the whole subtotal", "1500", 1500],
    ["above the subtotal", "1.500,01", null],
    ["points that do not group thousands", "1.23,4", null],
    ["not an amount", "abc", null],
    ["negative", "-5", null],
  ])("discount field: %s", (_name, text, want) => {
    const line = must(add(EMPTY_CART, [], "cay")).lines[0];
    expect(readDiscount(text, { lines: [{ ...line, unitPrice: 750, qty: 2 }], discount: 0 })).toBe(want);
  });

  it("a discount is kept with its cart and shrinks with it, so the total never goes below 0", () => {
    const cart: Cart = { ...must(add(must(add(EMPTY_CART, [], "cay")), [], "cay")), discount: 20 };
    const lowered = lowerInCart(cart, cart.lines[0].id);
    expect(lowered.discount).toBe(10);
    expect(cartTotals(lowered)).toEqual({ subtotal: 10, discount: 10, due: 0 });
  });
});

describe("paying", () => {
  const scope = { restaurantId: R, branchId: "b1" };
  const cashState = { branchId: "b1", branchName: "Moda", operatorName: "Ayşe", session: null };

  beforeEach(() => {
    setCurrentScope(scope);
    OnlineMonitor.setOnline(true);
  });

  it("sends a mixed payment read with the money rule, and counts the sold units down to 0 at most", async () => {
    const calls = routeFetch({ "POST /auth/business/cash/collect": { status: 200, body: cashState } });
    // Ordered elsewhere meanwhile: one ayran left, two sold here.
    let cart = must(add(must(add(EMPTY_CART, [], "ayran")), [], "ayran"));
    cart = { ...must(add(cart, [], "cay")), discount: 0.5 };
    saveCatalog(R, getCatalog(R).map((c) => ({ ...c, products: c.products.map((p) => (p.id === "ayran" ? { ...p, stock: 1 } : p)) })));
    const result = await payQuickSale({ restaurantId: R, cart, methodId: 32, cashText: "1,50", operatorName: "Ayşe" });
    expect(result).toEqual({ ok: true, queued: false });
    const body = JSON.parse(String(calls.find((c) => c.route === "POST /auth/business/cash/collect")!.init.body));
    expect(body).toMatchObject({
      kind: "SALE",
      source: "quick",
      tenders: [
        { methodId: 4, amount: "1.50" },
        { methodId: 5, amount: "48.00" },
      ],
      stock: { saleId: body.requestId, ref: body.requestId },
      sale: { closedBy: "Ayşe", discountMinor: 50 },
    });
    expect(stock("ayran")).toBe(0);
  });

  it.each<[string, string]>([
    ["thousands with a decimal comma", "1.234,50"],
    ["the whole amount", "50"],
    ["nothing", "0"],
  ])("refuses a mixed cash part outside the amount due: %s", async (_name, cashText) => {
    const calls = routeFetch({ "POST /auth/business/cash/collect": { status: 200, body: cashState } });
    const cart = must(add(must(add(must(add(EMPTY_CART, [], "ayran")), [], "ayran")), [], "cay"));
    expect(await payQuickSale({ restaurantId: R, cart, methodId: 32, cashText, operatorName: "" })).toEqual({
      ok: false,
      message: "Nakit tutarı 0 ile toplam arasında olmalı.",
    });
    expect(calls).toHaveLength(0);
    expect(stock("ayran")).toBe(2);
  });

  it("a refused sale keeps the stock; a queued one counts it down", async () => {
    const cart = must(add(EMPTY_CART, [], "ayran"));
    routeFetch({ "POST /auth/business/cash/collect": { status: 409, body: { message: "Kasa kapalı." } } });
    expect(await payQuickSale({ restaurantId: R, cart, methodId: 4, cashText: "", operatorName: "" })).toEqual({ ok: false, message: "Kasa kapalı." });
    expect(stock("ayran")).toBe(2);
    routeFetch({}, "fail");
    expect(await payQuickSale({ restaurantId: R, cart, methodId: 4, cashText: "", operatorName: "" })).toEqual({ ok: true, queued: true });
    expect(stock("ayran")).toBe(1);
  });
});

describe("the quick sale screen", () => {
  function Harness() {
    const keep = useQuickSaleKeep();
    return <QuickSaleTab restaurantId={R} operatorName="Ayşe" keep={keep} />;
  }
  const card = (name: string) => screen.getByText(name, { selector: ".vp-oe-card-name" }).closest("button")!;
  const cart = () => within(screen.getByRole("complementary", { name: "Satış Sepeti" }));

  beforeEach(() => {
    setCurrentScope({ restaurantId: R, branchId: "b1" });
    OnlineMonitor.setOnline(true);
  });

  it("with a count of 2, one unit in the cart and one held, refuses a third; paying counts it down", async () => {
    routeFetch({ "POST /auth/business/cash/collect": { status: 200, body: { branchId: "b1", branchName: "", operatorName: "", session: null } } });
    render(<Harness />);
    expect(screen.queryByText("Gizli")).toBeNull();
    fireEvent.click(card("Ayran"));
    fireEvent.click(cart().getByRole("button", { name: "Satışı Beklet" }));
    expect(cart().getByText("Satış beklemeye alındı.")).toBeTruthy();
    fireEvent.click(card("Ayran"));
    fireEvent.click(card("Ayran"));
    expect(cart().getByText("Stok yetersiz.")).toBeTruthy();
    expect(cart().getAllByRole("listitem")).toHaveLength(1);
    fireEvent.click(cart().getByRole("button", { name: "Bekleyen Satışlar (1) — Sonuncuyu Aç" }));
    expect(cart().getByText("Önce mevcut satışı tamamlayın veya bekletin.")).toBeTruthy();

    fireEvent.click(cart().getByRole("button", { name: "İndirim" }));
    const discount = within(screen.getByRole("dialog", { name: "İndirim Tutarı" }));
    fireEvent.change(discount.getByLabelText("İndirim (TL)"), { target: { value: "25" } });
    fireEvent.click(discount.getByRole("button", { name: "Uygula" }));
    expect(discount.getByText("Geçerli bir indirim tutarı girin.")).toBeTruthy();
    fireEvent.change(discount.getByLabelText("İndirim (TL)"), { target: { value: "5" } });
    fireEvent.click(discount.getByRole("button", { name: "Uygula" }));
    expect(cart().getByText("₺15,00")).toBeTruthy();

    fireEvent.click(cart().getByRole("button", { name: "Sipariş Oluştur ›" }));
    const pay = within(screen.getByRole("dialog", { name: "Ödeme Yöntemi" }));
    expect(pay.queryByRole("button", { name: "Cari Hesap" })).toBeNull();
    await act(async () => {
      fireEvent.click(pay.getByRole("button", { name: "Nakit" }));
    });
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(cart().getByText("Ödeme alındı.")).toBeTruthy();
    expect(cart().getByText("Sepet boş")).toBeTruthy();
    expect(stock("ayran")).toBe(1);
    fireEvent.click(cart().getByRole("button", { name: "Bekleyen Satışlar (1) — Sonuncuyu Aç" }));
    expect(cart().getByText("Bekleyen satış geri yüklendi.")).toBeTruthy();
    expect(cart().getAllByRole("listitem")).toHaveLength(1);
  });
});
