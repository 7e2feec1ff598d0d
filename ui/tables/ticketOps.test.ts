import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { getCatalog, resetCatalogStoreForTests } from "../catalog/store";
import { findProduct } from "../catalog/rules";
import { RESTAURANT, seedMenu } from "./orderEntry/testFixtures";
import { getTickets, resetTableStores, setTickets } from "./tableSync";
import { ticketTotals, type CancelRecord, type Ticket, type TicketLine, type TicketMap } from "./ticket";
import {
  deleteLine,
  lowerLine,
  moveIn,
  moveTicket,
  raiseLine,
  removeLineIn,
  removeQuestion,
  setLineQtyIn,
  splitIn,
  type OpsClock,
} from "./ticketOps";

const OPENED = "2026-12-15T10:00:00.000Z";
const NOW = "2026-12-15T12:00:00.000Z";

function clock(): OpsClock {
  let n = 0;
  return { now: () => NOW, newId: () => `new-${++n}` };
}

function line(id: string, qty: number, unitPrice = 10, extra: Partial<TicketLine> = {}): TicketLine {
  return { id, productId: `p-${id}`, name: `Ürün ${id}`, portionId: null, portionName: "", unitPrice, qty, removed: [], sideProductId: null, sideName: "", ...extra };
}

const earlier: CancelRecord = { id: "c0", name: "Çay", qty: 1, unitPrice: 5, by: "Ali", at: "2026-12-15T10:30:00.000Z" };

function source(facts: Partial<Ticket> = {}): Ticket {
  return { openedAt: OPENED, lines: [line("a", 3), line("b", 1, 40)], guests: 4, billRequested: true, openedBy: "Ali", cancelled: [earlier], ...facts };
}

describe("moving and splitting", () => {
  it.each<[string, TicketMap, string, string, string]>([
    ["to the same table", { t1: source() }, "t1", "t1", "same"],
    ["from a table without a ticket", {}, "t1", "t2", "empty"],
    ["to a table holding a ticket", { t1: source(), t2: source() }, "t1", "t2", "occupied"],
    ["to a free table", { t1: source() }, "t1", "t2", "ok"],
  ])("a move %s answers %s, and only ok changes anything", (_name, map, from, to, answer) => {
    const before = structuredClone(map);
    expect(moveIn(map, from, to)).toBe(answer);
    if (answer === "ok") expect(map).toEqual({ [to]: before[from] });
    else expect(map).toEqual(before);
  });

  it.each<[string, Array<{ lineId: string; qty: number }>]>([
    ["no positive quantity", [{ lineId: "a", qty: 0 }, { lineId: "b", qty: -2 }]],
    ["an unknown line", [{ lineId: "x", qty: 1 }]],
  ])("a split of %s answers none", (_name, parts) => {
    const map = { t1: source() };
    expect(splitIn(map, "t1", "t2", parts, clock())).toBe("none");
    expect(map).toEqual({ t1: source() });
  });

  it.each<[string, number, number, number]>([
    // discount, source keeps, target gets (source subtotal after the split: 20)
    ["a discount the rest still carries stays on the source", 15, 15, 0],
    ["a discount above the rest carries its excess to the target", 50, 20, 30],
    ["a discount of the whole ticket stays whole", 70, 20, 50],
  ])("%s", (_name, discount, kept, carried) => {
    const map: TicketMap = { t1: source({ discount }) };
    const dueBefore = ticketTotals(map.t1).due;
    expect(splitIn(map, "t1", "t2", [{ lineId: "a", qty: 1 }, { lineId: "b", qty: 1 }], clock())).toBe("ok");
    expect(map.t1).toEqual({ ...source({ discount: kept || undefined }), lines: [line("a", 2)] });
    // The moved part of "a" is a copy under a new id; "b" moved whole keeps its id.
    expect(map.t2).toEqual({ openedAt: OPENED, lines: [line("new-1", 1, 10, { productId: "p-a", name: "Ürün a" }), line("b", 1, 40)], openedBy: "Ali", ...(carried ? { discount: carried } : {}) });
    // Nothing is collected twice: both tables together are due what the one was.
    expect(ticketTotals(map.t1).due + ticketTotals(map.t2).due).toBe(dueBefore);
  });

  it("a split that takes every unit is a move: facts and cancellations go along", () => {
    const map: TicketMap = { t1: source({ discount: 12 }) };
    expect(splitIn(map, "t1", "t2", [{ lineId: "a", qty: 9 }, { lineId: "b", qty: 1 }], clock())).toBe("ok");
    expect(map).toEqual({ t2: source({ discount: 12 }) });
  });

  it("moves on the store: a ticket ordered elsewhere meanwhile makes the target occupied", () => {
    setTickets(RESTAURANT, { t1: source(), t2: source({ lines: [line("z", 1)] }) });
    expect(moveTicket(RESTAURANT, "t1", "t2")).toBe("occupied");
    setTickets(RESTAURANT, { t1: source() });
    expect(moveTicket(RESTAURANT, "t1", "t3")).toBe("ok");
    expect(Object.keys(getTickets(RESTAURANT))).toEqual(["t3"]);
  });
});

describe("line changes", () => {
  it.each<[string, number, number | null, Partial<CancelRecord> | null]>([
    ["3 → 2 leaves a cancellation of one unit by the operator", 2, 1, { name: "Ürün a", qty: 1, unitPrice: 10, by: "Kasiyer", at: NOW }],
    ["3 → 1 cancels two units", 1, 2, { qty: 2 }],
    ["3 → 5 raises without a cancellation", 5, -2, null],
    ["3 → 3 changes nothing", 3, null, null],
    ["3 → 0 is not a quantity", 0, null, null],
  ])("%s", (_name, qty, answer, record) => {
    const map: TicketMap = { t1: source() };
    expect(setLineQtyIn(map, "t1", "a", qty, "Kasiyer", clock())).toBe(answer);
    const added = map.t1.cancelled!.slice(1);
    if (record) expect(added).toEqual([expect.objectContaining(record)]);
    else expect(added).toEqual([]);
    if (answer !== null) expect(map.t1).toMatchObject({ guests: 4, billRequested: true, openedBy: "Ali", openedAt: OPENED });
  });

  it("lowering lines lowers a discount the new subtotal no longer carries", () => {
    const map: TicketMap = { t1: source({ discount: 65 }) };
    setLineQtyIn(map, "t1", "a", 1, "", clock());
    expect(map.t1.discount).toBe(50);
  });

  it("removing a line cancels all its units; the last line takes the ticket and its records", () => {
    const map: TicketMap = { t1: source() };
    expect(removeLineIn(map, "t1", "a", "Kasiyer", clock())?.qty).toBe(3);
    expect(map.t1.cancelled?.at(-1)).toMatchObject({ name: "Ürün a", qty: 3, by: "Kasiyer" });
    expect(removeLineIn(map, "t1", "b", "Kasiyer", clock())?.id).toBe("b");
    expect(map).toEqual({});
    expect(removeLineIn(map, "t1", "b", "Kasiyer", clock())).toBeNull();
  });

  it("asks about the units it deletes", () => {
    expect(removeQuestion(line("a", 3))).toBe(" (3 adet) adisyondan silinsin mi?");
    expect(removeQuestion(line("a", 1))).toBe(" adisyondan silinsin mi?");
  });
});

describe("the cash screen's line controls and the count stock", () => {
  beforeEach(() => seedMenu());
  afterEach(() => {
    resetTableStores();
    resetCatalogStoreForTests();
  });

  const ayran = (qty: number) => line("l1", qty, 20, { productId: "ayran", name: "Ayran" });
  const stock = () => findProduct(getCatalog(RESTAURANT), "ayran")?.stock;
  const qty = () => getTickets(RESTAURANT).t1?.lines[0]?.qty ?? 0;

  it("+ takes a unit of stock and is refused at 0; − and delete give units back", () => {
    setTickets(RESTAURANT, { t1: { openedAt: OPENED, lines: [ayran(2)] } });
    expect(stock()).toBe(1);
    expect(raiseLine(RESTAURANT, "t1", "l1")).toBe("");
    expect([qty(), stock()]).toEqual([3, 0]);
    expect(raiseLine(RESTAURANT, "t1", "l1")).toBe("Stok yetersiz.");
    expect([qty(), stock()]).toEqual([3, 0]);
    lowerLine(RESTAURANT, "t1", "l1", "Kasiyer");
    expect([qty(), stock()]).toEqual([2, 1]);
    deleteLine(RESTAURANT, "t1", "l1", "Kasiyer");
    expect([qty(), stock()]).toEqual([0, 3]);
  });

  it("+ on a line gone meanwhile takes no stock", () => {
    setTickets(RESTAURANT, { t1: { openedAt: OPENED, lines: [ayran(1), line("x", 1)] } });
    expect(raiseLine(RESTAURANT, "t1", "gone")).toBe("");
    expect(stock()).toBe(1);
  });
});
