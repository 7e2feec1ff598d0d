import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { getCatalog, resetCatalogStoreForTests } from "../../catalog/store";
import { findProduct } from "../../catalog/rules";
import { getTickets, resetTableStores, setTickets } from "../tableSync";
import { KitchenBuffer } from "./kitchenBuffer";
import { addProduct, changeQuantity, currentLines, editNote, type OrderContext } from "./orderActions";
import { EMPTY_CHOICE, type Choice } from "./orderLines";
import { tableKitchenBuffer } from "./useKitchenBuffer";
import { fakePrintQueue, product, RESTAURANT, seedMenu, tickets } from "./testFixtures";

const TABLE = "t1";

function context(operatorName: string, buffer: KitchenBuffer): OrderContext {
  return { restaurantId: RESTAURANT, tableId: TABLE, operatorName, buffer };
}

const lineOf = (name: string) => currentLines(RESTAURANT, TABLE).find((l) => l.name === name)!;

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(new Date("2026-03-01T12:00:00Z"));
  seedMenu();
});

afterEach(() => {
  resetTableStores();
  resetCatalogStoreForTests();
  vi.restoreAllMocks();
  vi.useRealTimers();
});

type Step = ["add", string] | ["minus", string] | ["remove", string] | ["wait", number];

describe("kitchen buffer", () => {
  it.each<[string, Step[], Array<Array<[string, number]>>, number]>([
    ["two orders within 6 s make one ticket", [["add", "corba"], ["wait", 4000], ["add", "corba"], ["add", "adana"]], [[["Mercimek Çorbası", 2], ["Adana Kebap", 1]]], 0],
    ["a unit taken off before the send lowers the ticket", [["add", "corba"], ["add", "corba"], ["wait", 3000], ["minus", "corba"]], [[["Mercimek Çorbası", 1]]], 1],
    ["a line removed before the send leaves the ticket", [["add", "corba"], ["add", "adana"], ["wait", 5000], ["remove", "corba"]], [[["Adana Kebap", 1]]], 1],
    ["units taken off after the send make a cancellation and no ticket", [["add", "corba"], ["add", "corba"], ["add", "adana"], ["wait", 6000], ["minus", "corba"], ["remove", "adana"]], [[["Mercimek Çorbası", 2], ["Adana Kebap", 1]]], 2],
    ["every change restarts the 6 s", [["add", "corba"], ["wait", 5000], ["add", "adana"], ["wait", 5000], ["add", "corba"]], [[["Mercimek Çorbası", 2], ["Adana Kebap", 1]]], 0],
  ])("%s", async (_name, steps, expected, cancellations) => {
    const submissions = fakePrintQueue();
    const ctx = context("Ayşe", tableKitchenBuffer(RESTAURANT, () => ({ tableId: TABLE, label: "Salon 1" })));
    for (const step of steps) {
      if (step[0] === "wait") await vi.advanceTimersByTimeAsync(step[1]);
      else if (step[0] === "add") expect(addProduct(ctx, product(step[1]), EMPTY_CHOICE)).toBeNull();
      else {
        const line = currentLines(RESTAURANT, TABLE).find((l) => l.productId === step[1])!;
        changeQuantity(ctx, line.id, step[0] === "minus" ? line.qty - 1 : 0);
      }
    }
    await vi.advanceTimersByTimeAsync(60_000);
    const sorted = (list: Array<Array<[string, number]>>) => list.map((t) => [...t].sort());
    expect(sorted(tickets(submissions))).toEqual(sorted(expected));
    expect(submissions.every((s) => s.event === "tableOrder" && s.payload.title === "Salon 1 · yeni sipariş")).toBe(true);
    expect(getTickets(RESTAURANT)[TABLE]?.cancelled?.length ?? 0).toBe(cancellations);
  });

  it("takes the details from the current line when sending: a note written within the 6 s reaches the kitchen", async () => {
    const submissions = fakePrintQueue();
    const ctx = context("Ayşe", tableKitchenBuffer(RESTAURANT, () => ({ tableId: TABLE, label: "Salon 1" })));
    addProduct(ctx, product("adana"), { ...EMPTY_CHOICE, portionId: "bir-bucuk", removableIds: ["sogan"] });
    await vi.advanceTimersByTimeAsync(2000);
    editNote(ctx, lineOf("Adana Kebap").id, "  fıstık alerjisi ");
    await vi.advanceTimersByTimeAsync(6000);
    expect(submissions).toHaveLength(1);
    const [item] = submissions[0].payload.siparis.urunler;
    expect(item.secimler?.map((c) => c.ad)).toEqual(["1,5 Porsiyon", "Not: fıstık alerjisi"]);
    expect(item.cikarilan).toEqual(["Soğan"]);
    // A note change alone sends nothing.
    editNote(ctx, lineOf("Adana Kebap").id, "az pişmiş");
    await vi.advanceTimersByTimeAsync(60_000);
    expect(submissions).toHaveLength(1);
  });

  it("sends only what the table still holds when another device lowered the line meanwhile", async () => {
    const submissions = fakePrintQueue();
    const ctx = context("Ayşe", tableKitchenBuffer(RESTAURANT, () => ({ tableId: TABLE, label: "Salon 1" })));
    addProduct(ctx, product("corba"), EMPTY_CHOICE);
    addProduct(ctx, product("corba"), EMPTY_CHOICE);
    const map = getTickets(RESTAURANT);
    map[TABLE] = { ...map[TABLE], lines: map[TABLE].lines.map((l) => ({ ...l, qty: 1 })) };
    setTickets(RESTAURANT, map); // what a sync does: the store changes under the screen
    await vi.advanceTimersByTimeAsync(6000);
    expect(tickets(submissions)).toEqual([[["Mercimek Çorbası", 1]]]);
  });
});

describe("adding", () => {
  it("groups by operator and choices; QR lines and other operators' lines are never merged into", () => {
    const buffer = new KitchenBuffer(() => undefined);
    const ayse = context("Ayşe", buffer);
    const qr = { id: "qr-1", productId: "adana", name: "Adana Kebap", portionId: null, portionName: "", unitPrice: 100, qty: 1, removed: [], sideProductId: null, sideName: "", addedBy: "Müşteri (QR) Masa 1" };
    setTickets(RESTAURANT, { [TABLE]: { openedAt: "2026-03-01T11:00:00.000Z", lines: [qr] } });
    const orders: Array<[OrderContext, Choice]> = [
      [ayse, EMPTY_CHOICE],
      [ayse, EMPTY_CHOICE],
      [ayse, { ...EMPTY_CHOICE, note: "   " }], // a blank note is no note
      [context("Mehmet", buffer), EMPTY_CHOICE],
      [ayse, { ...EMPTY_CHOICE, removableIds: ["biber", "sogan"] }],
      [ayse, { ...EMPTY_CHOICE, removableIds: ["sogan", "biber"] }], // the same set in another order
      [ayse, { ...EMPTY_CHOICE, portionId: "bir-bucuk" }],
      [ayse, { ...EMPTY_CHOICE, note: "acısız" }],
    ];
    for (const [ctx, choice] of orders) expect(addProduct(ctx, product("adana"), choice)).toBeNull();
    const lines = currentLines(RESTAURANT, TABLE);
    expect(lines.map((l) => [l.addedBy, l.qty, l.portionName, l.removed.join("+"), l.note ?? "", l.unitPrice])).toEqual([
      ["Müşteri (QR) Masa 1", 1, "", "", "", 100],
      ["Ayşe", 3, "", "", "", 100],
      ["Mehmet", 1, "", "", "", 100],
      ["Ayşe", 2, "", "Biber+Soğan", "", 100],
      ["Ayşe", 1, "1,5 Porsiyon", "", "", 150],
      ["Ayşe", 1, "", "", "acısız", 100],
    ]);
    const ticket = getTickets(RESTAURANT)[TABLE];
    expect(ticket.openedAt).toBe("2026-03-01T11:00:00.000Z");
  });

  it("a new ticket is opened now by the operator; removing its last line removes it with its cancellations", () => {
    const ctx = context("Ayşe", new KitchenBuffer(() => undefined));
    addProduct(ctx, product("corba"), EMPTY_CHOICE);
    addProduct(ctx, product("corba"), EMPTY_CHOICE);
    expect(getTickets(RESTAURANT)[TABLE]).toMatchObject({ openedAt: "2026-03-01T12:00:00.000Z", openedBy: "Ayşe" });
    changeQuantity(ctx, lineOf("Mercimek Çorbası").id, 1);
    expect(getTickets(RESTAURANT)[TABLE].cancelled).toEqual([
      { id: expect.any(String), name: "Mercimek Çorbası", qty: 1, unitPrice: 50, by: "Ayşe", at: "2026-03-01T12:00:00.000Z" },
    ]);
    changeQuantity(ctx, lineOf("Mercimek Çorbası").id, 0);
    expect(getTickets(RESTAURANT)[TABLE]).toBeUndefined();
  });

  it("a product whose only sides are hidden from tables cannot be added", () => {
    const ctx = context("Ayşe", new KitchenBuffer(() => undefined));
    expect(addProduct(ctx, product("kofte"), EMPTY_CHOICE)).toBe("Yanında verilecek ürünü seçin.");
    expect(getTickets(RESTAURANT)[TABLE]).toBeUndefined();
  });

  it("count stock 1: the first unit is added, the second answers 'Stok yetersiz.'; taking it off gives it back", () => {
    const ctx = context("Ayşe", new KitchenBuffer(() => undefined));
    const stock = () => findProduct(getCatalog(RESTAURANT), "ayran")?.stock;
    expect(addProduct(ctx, product("ayran"), EMPTY_CHOICE)).toBeNull();
    expect(stock()).toBe(0);
    expect(addProduct(ctx, product("ayran"), EMPTY_CHOICE)).toBe("Bu ürünün stoğu tükenmiş.");
    expect(changeQuantity(ctx, lineOf("Ayran").id, 2)).toBe("Stok yetersiz.");
    expect(lineOf("Ayran").qty).toBe(1);
    changeQuantity(ctx, lineOf("Ayran").id, 0);
    expect(stock()).toBe(1);
  });

  it("a line stops at 999 units, by '+' and by adding", () => {
    const ctx = context("Ayşe", new KitchenBuffer(() => undefined));
    addProduct(ctx, product("corba"), EMPTY_CHOICE);
    expect(changeQuantity(ctx, lineOf("Mercimek Çorbası").id, 999)).toBeNull();
    expect(changeQuantity(ctx, lineOf("Mercimek Çorbası").id, 1000)).toBe("Bir satırda en fazla 999 adet olabilir.");
    expect(addProduct(ctx, product("corba"), EMPTY_CHOICE)).toBe("Bir satırda en fazla 999 adet olabilir.");
    expect(lineOf("Mercimek Çorbası").qty).toBe(999);
  });
});
