// Taking a table's payment. The ticket is charged as it stood at the press, and
// only those units leave the table: lines synced in while the collect was running
// stay for the next payment. The request is kept on the device before it is sent,
// so a payment cut short (crash, closed window) is finished on the next start with
// the same request id, which the server books only once.

import { collectPayment } from "../../cash/cashApi";
import type { Category } from "../../catalog/records";
import { ApiError } from "../../core/api";
import type { ScopeTask } from "../../core/backgroundTasks";
import { newId } from "../../core/device";
import { liraToMinor } from "../../core/money";
import { OfflineRefusal } from "../../core/outbox";
import { isRecord, readJson, restaurantKey, RESTAURANT_KEYS, writeJson } from "../../core/storage";
import { tableLabel, type Zone } from "../layout";
import { REMOVED_TABLE_NAME } from "./deskModel";
import { appliedDiscountMinor, buildTenders, grossMinor, tableSaleRequest, type SaleRequest } from "../sale";
import { tableStore } from "../tableSync";
import { makeTicket, normaliseTicket, type Ticket, type TicketLine } from "../ticket";

export const PAYMENT_FAILED_TEXT = "Ödeme alınamadı.";

export interface PendingPayment {
  requestId: string;
  tableId: string;
  /** The ticket as it was charged. */
  paid: Ticket;
  body: SaleRequest;
}

export interface PaymentDeps {
  collect(body: SaleRequest): Promise<{ queued?: boolean }>;
  newId(): string;
}

const defaultDeps: PaymentDeps = { collect: (body) => collectPayment({ ...body }), newId };

export type PayResult =
  | { status: "ignored" }
  | { status: "refused"; message: string }
  | { status: "failed"; message: string }
  | { status: "paid"; requestId: string; queued: boolean; body: SaleRequest };

// ---- what stays on the table -----------------------------------------------------

/**
 * The ticket left after paying `paid`: each paid line loses the units charged, lines
 * added meanwhile stay, and so do units raised meanwhile. The discount that was
 * charged is used up, the bill request was answered, and cancellations that went
 * with the sale leave too.
 */
export function ticketAfterPayment(current: Ticket | null | undefined, paid: Ticket): Ticket | null {
  if (!current) return null;
  const charged = new Map(paid.lines.map((line) => [line.id, line.qty]));
  const lines: TicketLine[] = [];
  for (const line of current.lines) {
    const qty = line.qty - (charged.get(line.id) ?? 0);
    if (qty >= 1) lines.push(qty === line.qty ? line : { ...line, qty });
  }
  const paidCancels = new Set((paid.cancelled ?? []).map((record) => record.id));
  return makeTicket(lines, current.openedAt, {
    guests: current.guests,
    discount: Math.max(0, (current.discount ?? 0) - (paid.discount ?? 0)),
    openedBy: current.openedBy,
    cancelled: (current.cancelled ?? []).filter((record) => !paidCancels.has(record.id)),
  });
}

// ---- payments kept on the device until they are settled --------------------------

function pendingKey(restaurantId: string): string {
  return restaurantKey(RESTAURANT_KEYS.pendingPayments, restaurantId);
}

function normalisePending(raw: unknown): PendingPayment | null {
  if (!isRecord(raw) || typeof raw.requestId !== "string" || typeof raw.tableId !== "string") return null;
  const paid = normaliseTicket(raw.paid);
  if (!paid || !isRecord(raw.body) || raw.body.requestId !== raw.requestId) return null;
  return { requestId: raw.requestId, tableId: raw.tableId, paid, body: raw.body as unknown as SaleRequest };
}

export function readPendingPayments(restaurantId: string): PendingPayment[] {
  const raw = readJson(pendingKey(restaurantId));
  if (!Array.isArray(raw)) return [];
  return raw.map(normalisePending).filter((p): p is PendingPayment => p !== null);
}

function writePending(restaurantId: string, list: PendingPayment[]): void {
  writeJson(pendingKey(restaurantId), list);
}

/** Payments running in this page, by restaurant and table: a second press waits for nothing. */
const running = new Set<string>();

async function runOnce(key: string, run: () => Promise<PayResult>): Promise<PayResult> {
  running.add(key);
  try {
    return await run();
  } finally {
    running.delete(key);
  }
}

function runKey(restaurantId: string, tableId: string): string {
  return `${restaurantId}\n${tableId}`;
}

/** Takes the charged units off the table and forgets the kept request, in one step. */
function settle(restaurantId: string, payment: PendingPayment): void {
  const store = tableStore(restaurantId);
  const tickets = store.getTickets();
  const rest = ticketAfterPayment(tickets[payment.tableId], payment.paid);
  const next = { ...tickets };
  if (rest) next[payment.tableId] = rest;
  else delete next[payment.tableId];
  store.setTickets(next);
  writePending(restaurantId, readPendingPayments(restaurantId).filter((p) => p.requestId !== payment.requestId));
}

function forget(restaurantId: string, requestId: string): void {
  writePending(restaurantId, readPendingPayments(restaurantId).filter((p) => p.requestId !== requestId));
}

/** A refusal means the sale was not booked; anything else may still be on its way. */
function isRefusal(error: unknown): boolean {
  return error instanceof OfflineRefusal || (error instanceof ApiError && error.status >= 400 && error.status < 500);
}

function failureText(error: unknown): string {
  return error instanceof Error && error.message.trim() !== "" ? error.message : PAYMENT_FAILED_TEXT;
}

async function collectAndSettle(restaurantId: string, payment: PendingPayment, deps: PaymentDeps): Promise<PayResult> {
  let answer: { queued?: boolean };
  try {
    answer = await deps.collect(payment.body);
  } catch (error) {
    if (isRefusal(error)) forget(restaurantId, payment.requestId);
    return { status: "failed", message: failureText(error) };
  }
  settle(restaurantId, payment);
  return { status: "paid", requestId: payment.requestId, queued: answer.queued === true, body: payment.body };
}

// ---- paying --------------------------------------------------------------------

export interface PayTableInput {
  restaurantId: string;
  tableId: string;
  zones: readonly Zone[];
  categories: readonly Category[];
  methodId: number;
  /** The typed cash part of a mixed payment. */
  cashText: string;
  /** The staff member who unlocked the cash screen. */
  operatorName: string;
}

/** Where a table sits: its label and zone, also for a table taken off the layout. */
export function tablePlace(zones: readonly Zone[], tableId: string): { label: string; zoneName: string } {
  for (const zone of zones) {
    const table = zone.tables.find((t) => t.id === tableId);
    if (table) return { label: tableLabel(zone.name, table.name), zoneName: zone.name };
  }
  return { label: REMOVED_TABLE_NAME, zoneName: "" };
}

/** Amounts of a ticket in kuruş, as the server adds them up. */
export function ticketDueMinor(ticket: Ticket): { grossMinor: number; discountMinor: number; dueMinor: number } {
  const gross = grossMinor(ticket.lines);
  const discount = appliedDiscountMinor(gross, liraToMinor(ticket.discount ?? 0));
  return { grossMinor: gross, discountMinor: discount, dueMinor: gross - discount };
}

export async function payTable(input: PayTableInput, deps: PaymentDeps = defaultDeps): Promise<PayResult> {
  const { restaurantId, tableId } = input;
  const key = runKey(restaurantId, tableId);
  if (running.has(key)) return { status: "ignored" };
  // A kept payment of this table (cut short, or its outcome unknown) is finished as it
  // was sent: it may already be booked, so a new request would charge the table twice.
  const kept = readPendingPayments(restaurantId).find((p) => p.tableId === tableId);
  if (kept) return runOnce(key, () => collectAndSettle(restaurantId, kept, deps));
  const snapshot = tableStore(restaurantId).getTickets()[tableId];
  if (!snapshot) return { status: "ignored" };

  const { discountMinor, dueMinor } = ticketDueMinor(snapshot);
  const tenders = buildTenders(input.methodId, dueMinor, input.cashText);
  if (!tenders.ok) return { status: "refused", message: tenders.message };

  return runOnce(key, () => {
    const { label, zoneName } = tablePlace(input.zones, tableId);
    const requestId = deps.newId();
    const body = tableSaleRequest({
      requestId,
      tableId,
      tableName: label,
      tenders: tenders.tenders,
      categories: input.categories,
      lines: snapshot.lines,
      facts: {
        salonName: zoneName,
        guests: snapshot.guests,
        openedAt: snapshot.openedAt,
        openedBy: snapshot.openedBy,
        closedBy: input.operatorName,
        discountMinor,
        cancelled: snapshot.cancelled,
      },
    });
    const payment: PendingPayment = { requestId, tableId, paid: snapshot, body };
    writePending(restaurantId, [...readPendingPayments(restaurantId), payment]);
    return collectAndSettle(restaurantId, payment, deps);
  });
}

/** Finishes the payments a previous run of the page left kept: same request, same units. */
export async function finishPendingPayments(restaurantId: string, deps: PaymentDeps = defaultDeps): Promise<void> {
  for (const payment of readPendingPayments(restaurantId)) {
    const key = runKey(restaurantId, payment.tableId);
    if (!running.has(key)) await runOnce(key, () => collectAndSettle(restaurantId, payment, deps));
  }
}

/** Finishes what an earlier run left kept, once the restaurant's scope is selected. */
export const pendingPaymentTask: ScopeTask = {
  where: "app",
  start: (scope) => {
    void finishPendingPayments(scope.restaurantId);
    return () => undefined;
  },
};
