// A table's open ticket (adisyon): its lines, the visit's facts and the units taken off.

/** One ordered product as every order form holds it: a ticket line, a quick sale's or a phone order's cart line. */
export interface OrderedItem {
  id: string;
  productId: string;
  name: string;
  portionId: string | null;
  portionName: string;
  unitPrice: number;
  qty: number;
  removed: string[];
  sideProductId: string | null;
  sideName: string;
}

export interface TicketLine extends OrderedItem {
  addedBy?: string;
  addedAt?: string;
  note?: string;
}

export interface CancelRecord {
  id: string;
  name: string;
  qty: number;
  unitPrice: number;
  by: string;
  at: string;
}

export interface Ticket {
  openedAt: string | null;
  lines: TicketLine[];
  guests?: number;
  billRequested?: true;
  discount?: number;
  openedBy?: string;
  cancelled?: CancelRecord[];
}

/** Table id → ticket; tables without a ticket are absent. */
export type TicketMap = Record<string, Ticket>;

export interface TicketFacts {
  guests?: number;
  billRequested?: boolean;
  discount?: number;
  openedBy?: string;
  cancelled?: CancelRecord[];
}

const MAX_CANCELLED = 200;
/** The most units one line may hold: the server refuses a ticket beyond it, which would never sync. */
export const MAX_LINE_QTY = 999;

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

function isFiniteNumber(value: unknown): value is number {
  return typeof value === "number" && Number.isFinite(value);
}

export function roundMoney(value: number): number {
  return Math.round(value * 100) / 100;
}

// Trimmed again after the cut: a cut can end on a blank, and a text that changes on
// every read would keep the ticket "changed" for ever.
function clip(value: unknown, max: number): string {
  if (typeof value !== "string") return "";
  return value.trim().slice(0, max).trim();
}

function cut(value: unknown, max: number): string {
  return typeof value === "string" ? value.slice(0, max) : "";
}

export function normaliseLine(raw: unknown): TicketLine | null {
  if (!isRecord(raw)) return null;
  const { id, productId, name, unitPrice } = raw;
  if (typeof id !== "string" || id === "" || typeof productId !== "string" || typeof name !== "string") {
    return null;
  }
  if (!isFiniteNumber(unitPrice) || !isFiniteNumber(raw.qty)) return null;
  const qty = Math.floor(raw.qty);
  if (qty < 1) return null;
  const removed = Array.isArray(raw.removed)
    ? raw.removed.filter((item): item is string => typeof item === "string").sort()
    : [];
  const line: TicketLine = {
    id,
    productId,
    name,
    portionId: typeof raw.portionId === "string" ? raw.portionId : null,
    portionName: typeof raw.portionName === "string" ? raw.portionName : "",
    unitPrice: roundMoney(unitPrice),
    qty,
    removed,
    sideProductId: typeof raw.sideProductId === "string" ? raw.sideProductId : null,
    sideName: typeof raw.sideName === "string" ? raw.sideName : "",
  };
  const addedBy = clip(raw.addedBy, 80);
  if (addedBy) line.addedBy = addedBy;
  const addedAt = cut(raw.addedAt, 40);
  if (addedAt) line.addedAt = addedAt;
  const note = clip(raw.note, 140);
  if (note) line.note = note;
  return line;
}

export function normaliseCancel(raw: unknown): CancelRecord | null {
  if (!isRecord(raw)) return null;
  const { id, name, unitPrice, by, at } = raw;
  if (typeof id !== "string" || id === "" || typeof name !== "string") return null;
  if (typeof by !== "string" || typeof at !== "string") return null;
  if (!isFiniteNumber(unitPrice) || unitPrice < 0 || !isFiniteNumber(raw.qty)) return null;
  const qty = Math.floor(raw.qty);
  if (qty < 1) return null;
  return {
    id: id.slice(0, 80),
    name: name.slice(0, 200),
    qty,
    unitPrice: roundMoney(unitPrice),
    by: by.slice(0, 80),
    at: at.slice(0, 40),
  };
}

function normaliseList<T>(raw: unknown, read: (item: unknown) => T | null, key: (item: T) => string): T[] {
  if (!Array.isArray(raw)) return [];
  const seen = new Set<string>();
  const out: T[] = [];
  for (const item of raw) {
    const value = read(item);
    // A repeated id would make two lines indistinguishable in a merge: the first one stands.
    if (!value || seen.has(key(value))) continue;
    seen.add(key(value));
    out.push(value);
  }
  return out;
}

/** Reads a ticket from the server or from storage; a list is the older form (lines only). */
export function normaliseTicket(raw: unknown): Ticket | null {
  if (Array.isArray(raw)) raw = { openedAt: null, lines: raw };
  if (!isRecord(raw) || !Array.isArray(raw.lines)) return null;
  const lines = normaliseList(raw.lines, normaliseLine, (line) => line.id);
  const openedAt = typeof raw.openedAt === "string" && raw.openedAt !== "" ? raw.openedAt : null;
  return makeTicket(lines, openedAt, {
    guests: isFiniteNumber(raw.guests) ? raw.guests : undefined,
    billRequested: raw.billRequested === true,
    discount: isFiniteNumber(raw.discount) ? raw.discount : undefined,
    openedBy: clip(raw.openedBy, 80),
    cancelled: normaliseList(raw.cancelled, normaliseCancel, (record) => record.id),
  });
}

/** Reads a ticket map; tables whose ticket has no valid line are left out. */
export function normaliseTicketMap(raw: unknown): TicketMap {
  const map: TicketMap = {};
  if (!isRecord(raw)) return map;
  for (const [tableId, value] of Object.entries(raw)) {
    const ticket = normaliseTicket(value);
    if (ticket) map[tableId] = ticket;
  }
  return map;
}

export function subtotal(lines: readonly TicketLine[]): number {
  let sum = 0;
  for (const line of lines) sum += line.unitPrice * line.qty;
  return roundMoney(sum);
}

export interface TicketTotals {
  subtotal: number;
  discount: number;
  due: number;
}

export function ticketTotals(ticket: Ticket | null): TicketTotals {
  if (!ticket) return { subtotal: 0, discount: 0, due: 0 };
  const sub = subtotal(ticket.lines);
  const discount = Math.min(Math.max(ticket.discount ?? 0, 0), sub);
  return { subtotal: sub, discount, due: roundMoney(sub - discount) };
}

/** Builds a ticket; no lines give no ticket, and the discount never exceeds the subtotal. */
export function makeTicket(lines: TicketLine[], openedAt: string | null, facts: TicketFacts = {}): Ticket | null {
  if (lines.length === 0) return null;
  const ticket: Ticket = { openedAt, lines };
  const guests = facts.guests === undefined ? 0 : Math.floor(facts.guests);
  if (guests >= 1) ticket.guests = guests;
  if (facts.billRequested === true) ticket.billRequested = true;
  const discount = roundMoney(Math.min(Math.max(facts.discount ?? 0, 0), subtotal(lines)));
  if (discount > 0) ticket.discount = discount;
  if (facts.openedBy) ticket.openedBy = facts.openedBy;
  if (facts.cancelled && facts.cancelled.length > 0) ticket.cancelled = facts.cancelled.slice(-MAX_CANCELLED);
  return ticket;
}

function sameRemoved(a: readonly string[], b: readonly string[]): boolean {
  if (a.length !== b.length) return false;
  const x = [...a].sort();
  const y = [...b].sort();
  return x.every((item, i) => item === y[i]);
}

/** Equal for the kitchen and the bill; who added a line and when is not compared. */
export function sameLine(a: TicketLine, b: TicketLine): boolean {
  return (
    a.productId === b.productId &&
    a.name === b.name &&
    a.portionId === b.portionId &&
    a.portionName === b.portionName &&
    a.unitPrice === b.unitPrice &&
    a.qty === b.qty &&
    a.sideProductId === b.sideProductId &&
    a.sideName === b.sideName &&
    (a.note ?? "") === (b.note ?? "") &&
    sameRemoved(a.removed, b.removed)
  );
}

export function sameTicket(a: Ticket | null | undefined, b: Ticket | null | undefined): boolean {
  if (a === b) return true;
  if (!a || !b) return !a && !b;
  if (a.openedAt !== b.openedAt) return false;
  if ((a.guests ?? 0) !== (b.guests ?? 0)) return false;
  if ((a.billRequested ?? false) !== (b.billRequested ?? false)) return false;
  if ((a.discount ?? 0) !== (b.discount ?? 0)) return false;
  if ((a.openedBy ?? "") !== (b.openedBy ?? "")) return false;
  const ca = a.cancelled ?? [];
  const cb = b.cancelled ?? [];
  if (ca.length !== cb.length || ca.some((record, i) => record.id !== cb[i].id)) return false;
  if (a.lines.length !== b.lines.length) return false;
  const byId = new Map(b.lines.map((line) => [line.id, line]));
  return a.lines.every((line) => {
    const other = byId.get(line.id);
    return other !== undefined && sameLine(line, other);
  });
}
