import { describe, expect, it } from "vitest";
import { makeTicket, normaliseTicket, normaliseTicketMap, sameTicket, ticketTotals, type TicketLine } from "./ticket";

function rawLine(extra: Record<string, unknown> = {}) {
  return { id: "l1", productId: "p1", name: "Çay", unitPrice: 12.5, qty: 2, ...extra };
}

describe("normaliseTicket", () => {
  it("fills defaults and drops what is not a ticket field", () => {
    expect(normaliseTicket({ openedAt: "T", lines: [rawLine({ extra: 1 })], guests: 0, billRequested: "yes", discount: 0 })).toEqual({
      openedAt: "T",
      lines: [
        {
          id: "l1",
          productId: "p1",
          name: "Çay",
          portionId: null,
          portionName: "",
          unitPrice: 12.5,
          qty: 2,
          removed: [],
          sideProductId: null,
          sideName: "",
        },
      ],
    });
  });

  it.each([
    ["a quantity of 0", [rawLine({ qty: 0 })]],
    ["a missing product id", [rawLine({ productId: undefined })]],
    ["a price that is not a number", [rawLine({ unitPrice: "12" })]],
    ["no lines at all", []],
  ])("a ticket whose only line has %s reads as no ticket", (_, lines) => {
    expect(normaliseTicket({ openedAt: null, lines })).toBeNull();
  });

  it("reads the older form, a plain list of lines", () => {
    expect(normaliseTicket([rawLine()])).toMatchObject({ openedAt: null, lines: [{ id: "l1", qty: 2 }] });
  });

  it("cuts texts, floors numbers and sorts the removed ingredients", () => {
    const ticket = normaliseTicket({
      openedAt: "T",
      lines: [rawLine({ qty: 2.9, note: `  ${"n".repeat(200)}`, addedBy: "a".repeat(90), removed: ["soğan", 3, "biber"] })],
      guests: 3.7,
      openedBy: "o".repeat(100),
      cancelled: [{ id: "c", name: "Su", qty: 1, unitPrice: -1, by: "", at: "T" }, { id: "d", name: "Su", qty: 1, unitPrice: 0, by: "", at: "T" }],
    })!;
    expect(ticket.lines[0]).toMatchObject({ qty: 2, note: "n".repeat(140), addedBy: "a".repeat(80), removed: ["biber", "soğan"] });
    expect(ticket.guests).toBe(3);
    expect(ticket.openedBy).toHaveLength(80);
    expect(ticket.cancelled?.map((c) => c.id)).toEqual(["d"]);
  });

  it("keeps the first of two lines with the same id", () => {
    const ticket = normaliseTicket({ openedAt: null, lines: [rawLine({ qty: 1 }), rawLine({ qty: 5 })] });
    expect(ticket?.lines.map((l) => l.qty)).toEqual([1]);
  });

  it("lowers a stored discount above the subtotal to it", () => {
    expect(normaliseTicket({ openedAt: null, lines: [rawLine({ unitPrice: 15 })], discount: 50 })?.discount).toBe(30);
  });

  it("drops tables without a valid ticket from a map", () => {
    expect(Object.keys(normaliseTicketMap({ t1: { openedAt: null, lines: [rawLine()] }, t2: { lines: [] }, t3: 7 }))).toEqual(["t1"]);
  });
});

describe("totals and makeTicket", () => {
  const lines = normaliseTicket({ openedAt: null, lines: [rawLine(), rawLine({ id: "l2", unitPrice: 0.1, qty: 3 })] })!.lines;

  it("subtotal, applied discount and amount due", () => {
    expect(ticketTotals(makeTicket(lines, null, { discount: 5 }))).toEqual({ subtotal: 25.3, discount: 5, due: 20.3 });
    expect(ticketTotals(null)).toEqual({ subtotal: 0, discount: 0, due: 0 });
  });

  it("keeps only facts that say something", () => {
    expect(makeTicket([], "T", { guests: 2 })).toBeNull();
    expect(makeTicket(lines, "T", { guests: 0.5, billRequested: false, discount: -3, openedBy: "", cancelled: [] })).toEqual({
      openedAt: "T",
      lines,
    });
    const cancelled = Array.from({ length: 210 }, (_, i) => ({ id: `c${i}`, name: "Su", qty: 1, unitPrice: 1, by: "", at: "T" }));
    expect(makeTicket(lines, "T", { cancelled })?.cancelled?.[0].id).toBe("c10");
  });
});

describe("sameTicket", () => {
  const base = normaliseTicket({ openedAt: "T", lines: [rawLine(), rawLine({ id: "l2", removed: ["a", "b"] })], guests: 2 })!;
  const withLine = (change: Partial<TicketLine>) => ({ ...base, lines: [{ ...base.lines[0], ...change }, base.lines[1]] });

  it.each([
    ["line order", { ...base, lines: [...base.lines].reverse() }, true],
    ["who added a line and when", withLine({ addedBy: "Ali", addedAt: "X" }), true],
    ["a missing guest count against 0", { ...base, guests: undefined }, false],
    ["the quantity", withLine({ qty: 3 }), false],
    ["the note", withLine({ note: "acı" }), false],
    ["the portion", withLine({ portionId: "x" }), false],
    ["the bill request", { ...base, billRequested: true as const }, false],
    ["the cancellation ids", { ...base, cancelled: [{ id: "c", name: "", qty: 1, unitPrice: 0, by: "", at: "" }] }, false],
  ])("%s", (_, other, same) => {
    expect(sameTicket(base, other)).toBe(same);
  });

  it("two missing tickets are equal, one missing is not", () => {
    expect(sameTicket(null, undefined)).toBe(true);
    expect(sameTicket(null, base)).toBe(false);
  });
});
