import { describe, expect, it } from "vitest";
import { mergeTickets } from "./merge";
import { normaliseTicket, sameTicket, type CancelRecord, type Ticket, type TicketLine } from "./ticket";

const NOW = "2026-12-15T12:00:00.000Z";
const OPENED = "2026-12-15T10:00:00.000Z";

function line(id: string, qty: number, extra: Partial<TicketLine> = {}): TicketLine {
  return {
    id,
    productId: `p-${id}`,
    name: `Ürün ${id}`,
    portionId: null,
    portionName: "",
    unitPrice: 10,
    qty,
    removed: [],
    sideProductId: null,
    sideName: "",
    ...extra,
  };
}

function ticket(lines: TicketLine[], facts: Partial<Ticket> = {}): Ticket {
  return { openedAt: OPENED, lines, ...facts };
}

function cancel(id: string, at: string): CancelRecord {
  return { id, name: "Çay", qty: 1, unitPrice: 5, by: "Ali", at };
}

// Quantity per line id, in result order: the part of a ticket these cases are about. A line
// that went on under a new id is named after its old one with a "+".
function shape(result: Ticket | null): Record<string, number> | null {
  const name = (l: TicketLine) => (l.productId === `p-${l.id}` ? l.id : `${l.productId.slice(2)}+`);
  return result && Object.fromEntries(result.lines.map((l) => [name(l), l.qty]));
}

describe("mergeTickets: lines", () => {
  const base = ticket([line("a", 2), line("b", 1)]);
  const cases: Array<{ name: string; local: Ticket | null; remote: Ticket | null; want: Record<string, number> | null }> = [
    { name: "unchanged here: remote wins", local: base, remote: ticket([line("a", 2)]), want: { a: 2 } },
    { name: "unchanged there: local wins", local: ticket([line("b", 1)]), remote: base, want: { b: 1 } },
    {
      name: "both add different lines: both kept, remote's first",
      local: ticket([line("a", 2), line("b", 1), line("l", 1)]),
      remote: ticket([line("a", 2), line("b", 1), line("r", 3)]),
      want: { a: 2, b: 1, r: 3, l: 1 },
    },
    {
      name: "deleted here, raised there: the units raised there stay",
      local: ticket([line("b", 1)]),
      remote: ticket([line("a", 5), line("b", 1)]),
      want: { a: 3, b: 1 },
    },
    {
      name: "raised here, deleted there: the units raised here stay, on a line of their own",
      local: ticket([line("a", 5), line("b", 1)]),
      remote: ticket([line("b", 1)]),
      want: { b: 1, "a+": 3 },
    },
    {
      name: "deleted here, lowered there: line goes",
      local: ticket([line("b", 1)]),
      remote: ticket([line("a", 1), line("b", 1)]),
      want: { b: 1 },
    },
    {
      name: "note changed here, deleted there: line goes",
      local: ticket([line("a", 2, { note: "acısız" }), line("b", 1)]),
      remote: ticket([line("b", 1)]),
      want: { b: 1 },
    },
    {
      name: "deleted on both sides",
      local: ticket([line("b", 1), line("l", 1)]),
      remote: ticket([line("b", 1)]),
      want: { b: 1, l: 1 },
    },
    {
      name: "same new line id on both sides (an answer that was lost): not counted twice",
      local: ticket([line("a", 2), line("b", 1), line("n", 2)]),
      remote: ticket([line("a", 2), line("b", 1), line("n", 3)]),
      want: { a: 2, b: 1, n: 2 },
    },
    {
      name: "both take the same unit off a line: taken off once",
      local: ticket([line("a", 1), line("b", 1), line("l", 1)]),
      remote: ticket([line("a", 1), line("b", 1)]),
      want: { a: 1, b: 1, l: 1 },
    },
  ];
  it.each(cases)("$name", ({ local, remote, want }) => {
    expect(shape(mergeTickets(base, local, remote, NOW))).toEqual(want);
  });

  it("a ticket moved to this table on both devices: what each raised since counts", () => {
    const elsewhere = (id: string) => (id === "a" ? line("a", 3) : undefined);
    const merged = mergeTickets(null, ticket([line("a", 5)]), ticket([line("a", 4)]), NOW, elsewhere);
    expect(shape(merged)).toEqual({ a: 3 + 2 + 1 });
    // A line only one side has is that side's, whatever its table was.
    expect(shape(mergeTickets(null, ticket([line("a", 5)]), ticket([line("b", 1)]), NOW, elsewhere))).toEqual({ b: 1, a: 5 });
  });

  it("a line deleted there and raised on two devices here keeps both devices' units", () => {
    const deleted = ticket([line("b", 1)]);
    const first = mergeTickets(base, ticket([line("a", 4), line("b", 1)]), deleted, NOW);
    const second = mergeTickets(base, ticket([line("a", 5), line("b", 1)]), deleted, NOW);
    // The first device's merge reached the server; the second meets it there.
    const units = mergeTickets(deleted, second, first, NOW)!.lines.filter((l) => l.productId === "p-a").reduce((sum, l) => sum + l.qty, 0);
    expect(units).toBe(2 + 3);
  });

  it("quantity raised here, note changed there: local's line wins", () => {
    const merged = mergeTickets(
      base,
      ticket([line("a", 3), line("b", 1)]),
      ticket([line("a", 2, { note: "acısız" }), line("b", 1)]),
      NOW,
    );
    expect(merged?.lines[0]).toMatchObject({ id: "a", qty: 3 });
    expect(merged?.lines[0].note).toBeUndefined();
  });
});

// Each row is a way the merge as first written lost ordered units (or never settled).
describe("mergeTickets: ordered units are never lost", () => {
  const base = ticket([line("a", 2), line("b", 1)], { guests: 4, discount: 5, openedBy: "Ali" });
  const cases: Array<{
    name: string;
    local: Ticket | null;
    remote: Ticket | null;
    want: Record<string, number> | null;
    openedAt: string;
  }> = [
    {
      name: "closed there, a line raised here: the added units stay as a new ticket",
      local: ticket([line("a", 5), line("b", 1), line("n", 1)]),
      remote: null,
      want: { "a+": 3, n: 1 },
      openedAt: NOW,
    },
    {
      name: "closed here, a line raised there: the added units stay",
      local: null,
      remote: ticket([line("a", 2), line("b", 3)], { openedAt: "2026-12-15T11:00:00.000Z" }),
      want: { b: 2 },
      openedAt: "2026-12-15T11:00:00.000Z",
    },
    {
      name: "closed there, units only taken off here: no ticket",
      local: ticket([line("a", 1), line("b", 1)]),
      remote: null,
      want: null,
      openedAt: NOW,
    },
    {
      name: "both raise the same line: base plus both changes",
      local: ticket([line("a", 3), line("b", 1)]),
      remote: ticket([line("a", 4), line("b", 1)]),
      want: { a: 5, b: 1 },
      openedAt: OPENED,
    },
    {
      name: "both raise the same line by the same units: both orders count",
      local: ticket([line("a", 3), line("b", 1)]),
      remote: ticket([line("a", 3), line("b", 1)]),
      want: { a: 4, b: 1 },
      openedAt: OPENED,
    },
    {
      name: "raised here, units taken off there: both changes count",
      local: ticket([line("a", 4), line("b", 1)]),
      remote: ticket([line("a", 1), line("b", 1)]),
      want: { a: 3, b: 1 },
      openedAt: OPENED,
    },
    {
      name: "note changed here, raised there: local's note with the raised quantity",
      local: ticket([line("a", 2, { note: "az pişmiş" }), line("b", 1)]),
      remote: ticket([line("a", 6), line("b", 1)]),
      want: { a: 6, b: 1 },
      openedAt: OPENED,
    },
  ];
  it.each(cases)("$name", ({ local, remote, want, openedAt }) => {
    const merged = mergeTickets(base, local, remote, NOW);
    expect(shape(merged)).toEqual(want);
    if (merged) expect(merged.openedAt).toBe(openedAt);
  });

  describe("the same change on both sides is made once, unless it raised a quantity", () => {
    const taken = cancel("c-1", "2026-12-15T11:00:00.000Z");
    const cases: Array<{ name: string; base: Ticket; both: Ticket; elsewhere?: Partial<Ticket>; want: Record<string, number> }> = [
      {
        name: "a unit taken off, with the same cancellation",
        base: ticket([line("a", 2)]),
        both: ticket([line("a", 1)], { cancelled: [taken] }),
        want: { a: 1 },
      },
      {
        name: "a line deleted, with the same cancellation",
        base: ticket([line("a", 2), line("b", 1)]),
        both: ticket([line("b", 1)], { cancelled: [{ ...taken, qty: 2 }] }),
        want: { b: 1 },
      },
      {
        name: "the same note",
        base: ticket([line("a", 2)]),
        both: ticket([line("a", 2, { note: "acısız" })]),
        want: { a: 2 },
      },
      {
        name: "a unit taken off, while the tickets differ in another fact",
        base: ticket([line("a", 2)]),
        both: ticket([line("a", 1)], { cancelled: [taken] }),
        elsewhere: { guests: 3 },
        want: { a: 1 },
      },
    ];
    it.each(cases)("$name", ({ base: agreed, both, elsewhere, want }) => {
      const remote = { ...both, ...elsewhere };
      const merged = mergeTickets(agreed, both, remote, NOW);
      expect(shape(merged)).toEqual(want);
      expect(merged?.cancelled).toEqual(both.cancelled);
      if (!elsewhere) expect(merged).toEqual(both);
    });
  });

  it("a new ticket after a close carries none of the old visit's facts", () => {
    const merged = mergeTickets(base, ticket([line("a", 3), line("b", 1)], { guests: 6 }), null, NOW);
    expect(merged).toEqual({ openedAt: NOW, lines: [{ ...line("a", 1), id: expect.any(String) }] });
  });

  it("a note cut on a blank reads back the same, so the table does not stay changed", () => {
    const note = `${"x".repeat(139)} and more`;
    const sent = normaliseTicket(ticket([line("a", 1, { note })]));
    expect(sent?.lines[0].note).toBe("x".repeat(139));
    const stored = normaliseTicket(JSON.parse(JSON.stringify(sent)));
    expect(sameTicket(sent, stored)).toBe(true);
  });
});

describe("mergeTickets: facts", () => {
  const base = ticket([line("a", 2)], { guests: 2, discount: 5, openedBy: "Ali", cancelled: [cancel("c1", "2026-12-15T10:10:00Z")] });

  it("each fact takes the side that changed it, local first", () => {
    const local = ticket([line("a", 2), line("l", 1)], { guests: 3, discount: 5, openedBy: "Ali", cancelled: base.cancelled });
    const remote = ticket([line("a", 2), line("r", 1)], {
      guests: 5,
      billRequested: true,
      discount: 8,
      openedBy: "Veli",
      cancelled: [cancel("c1", "2026-12-15T10:10:00Z"), cancel("c0", "2026-12-15T09:00:00Z")],
    });
    const merged = mergeTickets(base, { ...local, cancelled: [...base.cancelled!, cancel("c2", "2026-12-15T11:00:00Z")] }, remote, NOW);
    expect(merged).toMatchObject({ guests: 3, billRequested: true, discount: 8, openedBy: "Veli", openedAt: OPENED });
    expect(merged?.cancelled?.map((c) => c.id)).toEqual(["c0", "c1", "c2"]);
  });

  it("the discount is capped at the merged subtotal", () => {
    const local = ticket([line("a", 2), line("l", 1)], { ...base, lines: [line("a", 2), line("l", 1)], discount: 25 });
    const remote = ticket([], { ...base, lines: [line("r", 1)] });
    const merged = mergeTickets(base, local, remote, NOW);
    expect(shape(merged)).toEqual({ r: 1, l: 1 });
    expect(merged?.discount).toBe(20);
  });

  it("openedAt: remote's, else local's, else now", () => {
    const local = ticket([line("a", 2), line("l", 1)], { openedAt: null });
    expect(mergeTickets(base, local, ticket([line("a", 2), line("r", 1)], { openedAt: null }), NOW)?.openedAt).toBe(NOW);
    expect(mergeTickets(base, { ...local, openedAt: "L" }, ticket([line("a", 2), line("r", 1)], { openedAt: null }), NOW)?.openedAt).toBe("L");
  });

  it("keeps the last 200 cancellations", () => {
    const many = Array.from({ length: 150 }, (_, i) => cancel(`l${i}`, `2026-12-15T10:${String(i % 60).padStart(2, "0")}:00Z`));
    const others = Array.from({ length: 150 }, (_, i) => cancel(`r${i}`, `2026-12-15T11:${String(i % 60).padStart(2, "0")}:00Z`));
    const merged = mergeTickets(null, ticket([line("a", 1)], { cancelled: many }), ticket([line("b", 1)], { cancelled: others }), NOW);
    expect(merged?.cancelled).toHaveLength(200);
    expect(merged?.cancelled?.at(-1)?.at).toBe("2026-12-15T11:59:00Z");
  });
});
