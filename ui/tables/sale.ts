// The sale a payment carries to the server: its record, its tenders and the
// collect request. All money here is integer kuruş; tender amounts are texts.

import { buildConsumeLines, type StockConsumeLine } from "../catalog/consume";
import type { Category } from "../catalog/records";
import { amountToMinor, liraToMinor, minorToAmountText } from "../core/money";
import { CARD_METHOD_ID, CASH_METHOD_ID, MIXED_METHOD_ID } from "./paymentMethods";
import type { CancelRecord } from "./ticket";

export const MIXED_CASH_TEXT = "Karma ödemede nakit tutarı 0 ile toplam arasında olmalı.";

/** What a sold line needs: a ticket line or a quick-sale cart line. */
export interface SoldLine {
  productId: string;
  name: string;
  portionId?: string | null;
  portionName?: string;
  unitPrice: number;
  qty: number;
  removed?: readonly string[];
  sideProductId?: string | null;
  sideName?: string;
  addedBy?: string;
  addedAt?: string;
}

export interface SaleLine {
  productId: string;
  name: string;
  categoryId: string;
  categoryName: string;
  qty: number;
  unitMinor: number;
  portion: string;
  removed: string[];
  side: string;
  addedBy?: string;
  addedAt?: string;
}

export interface SaleCancel {
  name: string;
  qty: number;
  unitMinor: number;
  by: string;
  at: string;
}

export interface SaleRecord {
  tableName?: string;
  salonName?: string;
  guests?: number;
  openedAt?: string;
  openedBy?: string;
  closedBy?: string;
  customerName?: string;
  cariCustomerId?: string;
  discountMinor: number;
  lines: SaleLine[];
  cancelled?: SaleCancel[];
}

/** The facts of a sale beyond its lines; empty texts count as not set. */
export interface SaleFacts {
  tableName?: string;
  salonName?: string;
  guests?: number;
  openedAt?: string | null;
  openedBy?: string;
  closedBy?: string;
  customer?: { id: string; name: string } | null;
  discountMinor?: number;
  cancelled?: readonly CancelRecord[];
}

export interface Tender {
  methodId: number;
  amount: string;
}

export interface GuestCheckLine {
  name: string;
  quantity: number;
  grossTotalMinor: number;
}

export interface GuestCheck {
  tableName: string;
  openedAt?: string;
  lines: GuestCheckLine[];
  discountMinor: number;
}

export interface SaleRequest {
  kind: "SALE";
  source: "table" | "quick";
  requestId: string;
  tenders: Tender[];
  stock: { saleId: string; ref: string; lines: StockConsumeLine[] };
  sale: SaleRecord;
  guestCheck?: GuestCheck;
}

function categoryOf(categories: readonly Category[], productId: string): { categoryId: string; categoryName: string } {
  for (const category of categories) {
    if (category.products.some((product) => product.id === productId)) {
      return { categoryId: category.id, categoryName: category.name };
    }
  }
  return { categoryId: "", categoryName: "" };
}

export function buildSaleRecord(categories: readonly Category[], lines: readonly SoldLine[], facts: SaleFacts): SaleRecord {
  const record: SaleRecord = {
    discountMinor: Math.max(0, Math.round(facts.discountMinor ?? 0)),
    lines: lines.map((line) => {
      const sold: SaleLine = {
        productId: line.productId,
        name: line.name,
        ...categoryOf(categories, line.productId),
        qty: line.qty,
        unitMinor: liraToMinor(line.unitPrice),
        portion: (line.portionName ?? "").trim(),
        removed: [...(line.removed ?? [])],
        side: (line.sideName ?? "").trim(),
      };
      if (line.addedBy) sold.addedBy = line.addedBy;
      if (line.addedAt) sold.addedAt = line.addedAt;
      return sold;
    }),
  };
  if (facts.tableName) record.tableName = facts.tableName;
  if (facts.salonName) record.salonName = facts.salonName;
  if (facts.guests !== undefined && facts.guests >= 1) record.guests = facts.guests;
  if (facts.openedAt) record.openedAt = facts.openedAt;
  if (facts.openedBy) record.openedBy = facts.openedBy;
  if (facts.closedBy) record.closedBy = facts.closedBy;
  if (facts.customer) {
    record.customerName = facts.customer.name;
    record.cariCustomerId = facts.customer.id;
  }
  if (facts.cancelled && facts.cancelled.length > 0) {
    record.cancelled = facts.cancelled.map((c) => ({ name: c.name, qty: c.qty, unitMinor: liraToMinor(c.unitPrice), by: c.by, at: c.at }));
  }
  return record;
}

/** What the lines of a sale add up to; the server checks the tenders against exactly this. */
export function grossMinor(lines: readonly { qty: number; unitPrice: number }[]): number {
  let sum = 0;
  for (const line of lines) sum += line.qty * liraToMinor(line.unitPrice);
  return sum;
}

/** The discount that applies: never below 0 nor above the gross. */
export function appliedDiscountMinor(gross: number, discount: number): number {
  return Math.min(Math.max(Math.round(discount), 0), gross);
}

export type TendersResult = { ok: true; tenders: Tender[] } | { ok: false; message: string };

/**
 * The tenders of an amount due. Mixed: the typed cash part (the money reader's rule;
 * empty reads 0) must lie strictly between 0 and the amount due, and the rest goes
 * to the card. Any other method takes the whole amount, even when it is 0.
 */
export function buildTenders(methodId: number, dueMinor: number, cashText = ""): TendersResult {
  if (methodId !== MIXED_METHOD_ID) return { ok: true, tenders: [{ methodId, amount: minorToAmountText(dueMinor) }] };
  const cash = cashText.trim() === "" ? 0 : amountToMinor(cashText);
  if (cash === null || cash <= 0 || cash >= dueMinor) return { ok: false, message: MIXED_CASH_TEXT };
  return {
    ok: true,
    tenders: [
      { methodId: CASH_METHOD_ID, amount: minorToAmountText(cash) },
      { methodId: CARD_METHOD_ID, amount: minorToAmountText(dueMinor - cash) },
    ],
  };
}

/** The guest check of a table sale: lines with a positive amount only; none gives no guest check. */
export function buildGuestCheck(
  tableName: string,
  openedAt: string | null | undefined,
  lines: readonly SoldLine[],
  discountMinor: number,
): GuestCheck | null {
  const checkLines: GuestCheckLine[] = [];
  for (const line of lines) {
    const gross = line.qty * liraToMinor(line.unitPrice);
    if (gross <= 0) continue;
    const name = [line.name, (line.portionName ?? "").trim()].filter((part) => part !== "").join(" - ");
    checkLines.push({ name, quantity: line.qty, grossTotalMinor: gross });
  }
  if (checkLines.length === 0) return null;
  const check: GuestCheck = { tableName, lines: checkLines, discountMinor };
  if (openedAt) check.openedAt = openedAt;
  return check;
}

export interface TableSaleInput {
  requestId: string;
  tableId: string;
  tableName: string;
  tenders: Tender[];
  categories: readonly Category[];
  lines: readonly SoldLine[];
  facts: SaleFacts;
}

export function tableSaleRequest(input: TableSaleInput): SaleRequest {
  const { requestId, tableId, tableName, tenders, categories, lines, facts } = input;
  const sale = buildSaleRecord(categories, lines, { ...facts, tableName });
  const request: SaleRequest = {
    kind: "SALE",
    source: "table",
    requestId,
    tenders,
    stock: { saleId: requestId, ref: tableId, lines: buildConsumeLines(categories, lines) },
    sale,
  };
  const guestCheck = buildGuestCheck(tableName, facts.openedAt, lines, sale.discountMinor);
  if (guestCheck) request.guestCheck = guestCheck;
  return request;
}

export interface QuickSaleInput {
  requestId: string;
  tenders: Tender[];
  categories: readonly Category[];
  lines: readonly SoldLine[];
  facts: Omit<SaleFacts, "tableName" | "salonName" | "guests" | "openedAt" | "openedBy">;
}

export function quickSaleRequest(input: QuickSaleInput): SaleRequest {
  const { requestId, tenders, categories, lines, facts } = input;
  return {
    kind: "SALE",
    source: "quick",
    requestId,
    tenders,
    stock: { saleId: requestId, ref: requestId, lines: buildConsumeLines(categories, lines) },
    sale: buildSaleRecord(categories, lines, facts),
  };
}
