// Operations on open tickets beyond adding lines and paying: moving a ticket,
// splitting it, and changing or deleting lines at the cash screen. Each reads
// the store's current tickets, builds new ticket objects and writes the map
// back, so the change travels with the table sync. The `...In` forms work on a
// ticket map the caller holds (getTickets' copy) and change that map.

import { countStockDeltas } from "../catalog/countStock";
import { applyCountStock, getCatalog } from "../catalog/store";
import { newId } from "../core/device";
import { SHORT_TEXT, TOO_MANY_TEXT } from "./orderEntry/orderActions";
import { getTickets, setTickets } from "./tableSync";
import { makeTicket, MAX_LINE_QTY, roundMoney, subtotal, ticketTotals, type CancelRecord, type Ticket, type TicketLine, type TicketMap } from "./ticket";

export type MoveAnswer = "ok" | "same" | "empty" | "occupied";
export type SplitAnswer = MoveAnswer | "none";


/** Where new ids and times come from (tests give fixed ones). */
export interface OpsClock {
  now(): string;
  newId(): string;
}

const realClock: OpsClock = { now: () => new Date().toISOString(), newId };

export interface SplitPart {
  lineId: string;
  qty: number;
}

function hasLines(ticket: Ticket | undefined): ticket is Ticket {
  return ticket !== undefined && ticket.lines.length > 0;
}

function placeTicket(map: TicketMap, tableId: string, ticket: Ticket | null): void {
  if (ticket) map[tableId] = ticket;
  else delete map[tableId];
}

function targetRefusal(map: TicketMap, from: string, to: string): MoveAnswer | null {
  if (from === to) return "same";
  if (!hasLines(map[from])) return "empty";
  if (hasLines(map[to])) return "occupied";
  return null;
}

/** The whole ticket, facts and cancellations included, goes to an empty table. */
export function moveIn(map: TicketMap, from: string, to: string): MoveAnswer {
  const refusal = targetRefusal(map, from, to);
  if (refusal) return refusal;
  map[to] = map[from];
  delete map[from];
  return "ok";
}

/**
 * Moves the given units to an empty table. A fully moved line keeps its id, a
 * partly moved one is copied under a new id. The discount stays whole: what the
 * source's smaller subtotal no longer carries goes with the moved lines. A split
 * that leaves nothing behind is a move, so the visit's facts and cancellations stay.
 */
export function splitIn(map: TicketMap, from: string, to: string, parts: readonly SplitPart[], clock: OpsClock = realClock): SplitAnswer {
  const refusal = targetRefusal(map, from, to);
  if (refusal) return refusal;
  const source = map[from];
  const wanted = new Map<string, number>();
  for (const part of parts) {
    const qty = Math.floor(part.qty);
    if (Number.isFinite(qty) && qty > 0) wanted.set(part.lineId, qty);
  }
  const moved: TicketLine[] = [];
  const rest: TicketLine[] = [];
  for (const line of source.lines) {
    const qty = Math.min(wanted.get(line.id) ?? 0, line.qty);
    if (qty === line.qty) moved.push(line);
    else if (qty > 0) {
      moved.push({ ...line, id: clock.newId(), qty });
      rest.push({ ...line, qty: line.qty - qty });
    } else rest.push(line);
  }
  if (moved.length === 0) return "none";
  if (rest.length === 0) return moveIn(map, from, to);

  const { discount } = ticketTotals(source);
  const kept = Math.min(discount, subtotal(rest));
  map[from] = makeTicket(rest, source.openedAt, {
    guests: source.guests,
    billRequested: source.billRequested,
    discount: kept,
    openedBy: source.openedBy,
    cancelled: source.cancelled,
  })!;
  map[to] = makeTicket(moved, source.openedAt ?? clock.now(), {
    openedBy: source.openedBy,
    discount: roundMoney(discount - kept),
  })!;
  return "ok";
}

/** The ticket rebuilt around new lines: facts kept, a cancellation appended, the discount lowered to fit. */
function rebuilt(ticket: Ticket, lines: TicketLine[], cancel: CancelRecord): Ticket | null {
  return makeTicket(lines, ticket.openedAt, {
    guests: ticket.guests,
    billRequested: ticket.billRequested,
    discount: ticket.discount,
    openedBy: ticket.openedBy,
    cancelled: [...(ticket.cancelled ?? []), cancel],
  });
}

function cancellation(line: TicketLine, qty: number, by: string, clock: OpsClock): CancelRecord {
  return { id: clock.newId(), name: line.name, qty, unitPrice: line.unitPrice, by, at: clock.now() };
}

/**
 * Sets a line's quantity; units taken off leave a cancellation record. Answers the
 * units taken off (negative when raised), or null when nothing was changed.
 */
export function setLineQtyIn(
  map: TicketMap,
  tableId: string,
  lineId: string,
  qty: number,
  operator = "",
  clock: OpsClock = realClock,
): number | null {
  const ticket = map[tableId];
  const line = ticket?.lines.find((l) => l.id === lineId);
  const next = Math.floor(qty);
  if (!ticket || !line || !(next >= 1) || next === line.qty || next > MAX_LINE_QTY) return null;
  const lines = ticket.lines.map((l) => (l.id === lineId ? { ...l, qty: next } : l));
  if (next > line.qty) {
    map[tableId] = makeTicket(lines, ticket.openedAt, ticket)!;
  } else {
    placeTicket(map, tableId, rebuilt(ticket, lines, cancellation(line, line.qty - next, operator, clock)));
  }
  return line.qty - next;
}

/** Deletes a line with a cancellation for all its units; the last line takes the ticket with it. */
export function removeLineIn(
  map: TicketMap,
  tableId: string,
  lineId: string,
  operator = "",
  clock: OpsClock = realClock,
): TicketLine | null {
  const ticket = map[tableId];
  const line = ticket?.lines.find((l) => l.id === lineId);
  if (!ticket || !line) return null;
  const lines = ticket.lines.filter((l) => l.id !== lineId);
  // An emptied ticket goes with its cancellations: nothing was sold, nothing reaches the server.
  placeTicket(map, tableId, lines.length === 0 ? null : rebuilt(ticket, lines, cancellation(line, line.qty, operator, clock)));
  return line;
}

// ---- on the store's current tickets ----

function onStore<T>(restaurantId: string, change: (map: TicketMap) => T, changed: (answer: T) => boolean): T {
  const map = getTickets(restaurantId);
  const answer = change(map);
  if (changed(answer)) setTickets(restaurantId, map);
  return answer;
}

export function moveTicket(restaurantId: string, from: string, to: string): MoveAnswer {
  return onStore(restaurantId, (map) => moveIn(map, from, to), (answer) => answer === "ok");
}

export function splitTicket(restaurantId: string, from: string, to: string, parts: readonly SplitPart[]): SplitAnswer {
  return onStore(restaurantId, (map) => splitIn(map, from, to, parts), (answer) => answer === "ok");
}

export function setLineQty(restaurantId: string, tableId: string, lineId: string, qty: number, operator?: string): number | null {
  return onStore(restaurantId, (map) => setLineQtyIn(map, tableId, lineId, qty, operator), (answer) => answer !== null);
}

export function removeLine(restaurantId: string, tableId: string, lineId: string, operator?: string): TicketLine | null {
  return onStore(restaurantId, (map) => removeLineIn(map, tableId, lineId, operator), (answer) => answer !== null);
}

// ---- the cash screen's line controls: the ticket and the count stock together ----

function findLine(restaurantId: string, tableId: string, lineId: string): TicketLine | undefined {
  return getTickets(restaurantId)[tableId]?.lines.find((l) => l.id === lineId);
}

function countStock(restaurantId: string, line: TicketLine, change: number) {
  return applyCountStock(restaurantId, countStockDeltas(getCatalog(restaurantId), line.productId, change, line.sideProductId));
}

/** "+": takes a unit of stock, then raises the line. Answers the notice to show ("" clears it). */
export function raiseLine(restaurantId: string, tableId: string, lineId: string): string {
  const line = findLine(restaurantId, tableId, lineId);
  if (!line) return "";
  if (line.qty >= MAX_LINE_QTY) return TOO_MANY_TEXT;
  if (countStock(restaurantId, line, -1) === "short") return SHORT_TEXT;
  // Changed or gone on another device meanwhile: the unit goes back to the count.
  if (setLineQty(restaurantId, tableId, lineId, line.qty + 1) === null) countStock(restaurantId, line, 1);
  return "";
}

/** "−" above one unit: takes a unit off with a cancellation by the operator and gives it back to the count. */
export function lowerLine(restaurantId: string, tableId: string, lineId: string, operator: string): void {
  const line = findLine(restaurantId, tableId, lineId);
  if (!line || line.qty <= 1) return;
  const taken = setLineQty(restaurantId, tableId, lineId, line.qty - 1, operator);
  if (taken !== null && taken > 0) countStock(restaurantId, line, taken);
}

/** "Sil" of the "Ürünü sil" confirmation: the line goes and all its units go back to the count. */
export function deleteLine(restaurantId: string, tableId: string, lineId: string, operator: string): void {
  const removed = removeLine(restaurantId, tableId, lineId, operator);
  if (removed) countStock(restaurantId, removed, removed.qty);
}

/** "−" at one unit and the delete button ask first ("Ürünü sil"): the text after the line's name in bold. */
export function removeQuestion(line: TicketLine): string {
  return `${line.qty > 1 ? ` (${line.qty} adet)` : ""} adisyondan silinsin mi?`;
}
