// What the drawer looks like while operations wait in the outbox: the last
// state the server confirmed plus the queued operations, and the rules that
// refuse an operation before it is queued.
import type { OutboxEntry, OutboxKind } from "../core/outbox";
import { isRecord } from "../core/storage";
import { amountToMinor } from "../core/money";
import { expectedOf, type CashSession, type CashState } from "./records";

export const CLOSED_TEXT = "Kasa kapalı. Satış tahsilatı için önce kasa açın.";
export const ALREADY_OPEN_TEXT = "Bu kasa zaten açık.";
export const APPROVAL_TEXT = "Bu tutar için yönetici onayı gerekir. İnternet bağlantısı gelince tekrar deneyin.";

/** The cash method of the payment methods ("Nakit"). */
export const CASH_METHOD_ID = 4;

export interface OfflineRules {
  approval: boolean;
  threshold: string;
}

type Queued = Pick<OutboxEntry, "id" | "kind" | "body" | "occurredAt">;

/** Kuruş paid in cash by a sale's tenders. */
export function cashOfTenders(tenders: unknown): number {
  if (!Array.isArray(tenders)) return 0;
  let sum = 0;
  for (const t of tenders) {
    if (!isRecord(t) || Number(t.methodId) !== CASH_METHOD_ID) continue;
    const amount = typeof t.amount === "string" || typeof t.amount === "number" ? amountToMinor(t.amount) : null;
    if (amount !== null) sum += amount;
  }
  return sum;
}

function amountOf(value: unknown): number | null {
  return typeof value === "string" || typeof value === "number" ? amountToMinor(value) : null;
}

/** The base state with the queued entries applied in order, marked `queued`. */
export function projectCash(base: CashState, entries: Queued[]): CashState {
  if (entries.length === 0) return base;
  let session: CashSession | null = base.session ? { ...base.session, movements: [...base.session.movements] } : null;
  for (const entry of entries) {
    const body = entry.body;
    if (entry.kind === "cash.open") {
      const opening = amountOf(body.openingAmount);
      if (session || opening === null) continue;
      session = {
        id: `local-${entry.id}`,
        openedByName: base.operatorName,
        openedAt: entry.occurredAt,
        openingMinor: opening,
        salesMinor: 0,
        refundsMinor: 0,
        inMinor: 0,
        outMinor: 0,
        expectedMinor: opening,
        movements: [],
      };
      continue;
    }
    if (entry.kind === "cash.close") {
      session = null;
      continue;
    }
    if (!session) continue;
    if (entry.kind === "collect") {
      const cash = cashOfTenders(body.tenders);
      if (cash <= 0) continue;
      if (body.kind === "REFUND") session.refundsMinor += cash;
      else session.salesMinor += cash;
    } else if (entry.kind === "cash.movement") {
      const amount = amountOf(body.amount);
      if (amount === null || amount <= 0 || (body.direction !== "IN" && body.direction !== "OUT")) continue;
      if (body.direction === "IN") session.inMinor += amount;
      else session.outMinor += amount;
      session.movements.push({
        id: entry.id,
        direction: body.direction,
        amountMinor: amount,
        description: typeof body.description === "string" ? body.description : "",
        createdByName: base.operatorName,
        createdAt: entry.occurredAt,
      });
    }
    session.expectedMinor = expectedOf(session);
  }
  return { ...base, session, queued: true };
}

/** The refusal of an operation about to be queued against the projected state, or null. */
export function offlineRefusal(kind: OutboxKind, body: Record<string, unknown>, projected: CashState, rules: OfflineRules | null): string | null {
  const open = projected.session !== null;
  switch (kind) {
    case "collect":
      return !open && projected.rules && projected.rules.registerActive !== false && projected.rules.blockSaleWithoutCash ? CLOSED_TEXT : null;
    case "cash.open":
      return open ? ALREADY_OPEN_TEXT : null;
    case "cash.close":
      return open ? null : CLOSED_TEXT;
    case "cash.movement": {
      if (!open) return CLOSED_TEXT;
      if (body.direction !== "OUT" || !rules?.approval) return null;
      const amount = amountOf(body.amount);
      const threshold = amountToMinor(rules.threshold);
      return amount !== null && threshold !== null && amount >= threshold ? APPROVAL_TEXT : null;
    }
  }
}
