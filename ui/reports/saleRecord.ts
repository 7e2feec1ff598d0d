// The sale record of the sales list and the values every sales report derives
// from it. Amounts stay integer kuruş here; screens and exports divide by 100.
import { cleanText, isRecord } from "../core/storage";
import type { BranchAccess } from "../core/session";
import { localTextOf } from "./period";

export type PaymentClass = "cash" | "card" | "online" | "meal" | "qr" | "cari";
export type SaleSource = "table" | "quick" | "package";

export interface SalePayment {
  methodId: number | null;
  name: string;
  class: string;
  amountMinor: number;
}

export interface SaleLine {
  productId: string;
  name: string;
  portion: string;
  categoryName: string;
  qty: number;
  unitMinor: number;
  lineMinor: number;
  addedBy: string;
  addedAt: string;
}

export interface CancelledItem {
  name: string;
  qty: number;
  unitMinor: number;
  by: string;
  at: string;
}

export interface SaleRecord {
  id: string;
  kind: "SALE" | "REFUND";
  source: SaleSource;
  origin: string;
  ref: string;
  orderNumber: string;
  soldAt: string;
  openedAt: string;
  branchId: string;
  salonName: string;
  tableName: string;
  guests: number | null;
  openedBy: string;
  closedBy: string;
  customerName: string;
  grossMinor: number;
  discountMinor: number;
  paidMinor: number;
  payments: SalePayment[];
  lines: SaleLine[];
  cancelled: CancelledItem[];
}

// A month of sales is a few million fields: texts already short enough skip
// the code-point cut (a text of at most `max` units has at most `max` code points).
// The local time text of each record's sale time, worked out once (every report asks for it).
const soldTexts = new WeakMap<SaleRecord, string>();

const text = (value: unknown, max = 200): string => {
  if (typeof value === "string") return value.length <= max ? value.trim() : cleanText(value, max);
  return typeof value === "number" && Number.isFinite(value) ? String(value) : "";
};
const minor = (value: unknown): number =>
  typeof value === "number" && Number.isSafeInteger(value) && value >= 0 ? value : 0;
const qty = (value: unknown): number => (typeof value === "number" && Number.isFinite(value) && value > 0 ? value : 0);
const list = (value: unknown): unknown[] => (Array.isArray(value) ? value : []);

function normalizeLine(raw: unknown): SaleLine | null {
  if (!isRecord(raw)) return null;
  const line: SaleLine = {
    productId: text(raw.productId, 80),
    name: text(raw.name),
    portion: text(raw.portion, 80),
    categoryName: text(raw.categoryName, 120),
    qty: qty(raw.qty),
    unitMinor: minor(raw.unitMinor),
    lineMinor: minor(raw.lineMinor),
    addedBy: text(raw.addedBy, 120),
    addedAt: text(raw.addedAt, 40),
  };
  return line.qty > 0 ? line : null;
}

function normalizeCancelled(raw: unknown): CancelledItem | null {
  if (!isRecord(raw)) return null;
  const item = { name: text(raw.name), qty: qty(raw.qty), unitMinor: minor(raw.unitMinor), by: text(raw.by, 120), at: text(raw.at, 40) };
  return item.qty > 0 ? item : null;
}

function normalizePayment(raw: unknown): SalePayment | null {
  if (!isRecord(raw)) return null;
  const methodId = typeof raw.methodId === "number" && Number.isInteger(raw.methodId) ? raw.methodId : null;
  return { methodId, name: text(raw.name, 80), class: text(raw.class, 20), amountMinor: minor(raw.amountMinor) };
}

const compact = <T,>(values: unknown[], read: (raw: unknown) => T | null): T[] =>
  values.map(read).filter((v): v is T => v !== null);

/** A sale record from the server, or null when it has no id or no readable sale time. */
export function normalizeSaleRecord(raw: unknown): SaleRecord | null {
  if (!isRecord(raw)) return null;
  const id = text(raw.id, 120);
  const soldAt = text(raw.soldAt, 40);
  const local = localTextOf(soldAt);
  if (id === "" || local === "") return null;
  const source: SaleSource = raw.source === "package" || raw.source === "quick" ? raw.source : "table";
  const lines = compact(list(raw.lines), normalizeLine);
  const guests = typeof raw.guests === "number" && Number.isInteger(raw.guests) && raw.guests > 0 ? raw.guests : null;
  const sale: SaleRecord = {
    id,
    kind: raw.kind === "REFUND" ? "REFUND" : "SALE",
    source,
    origin: text(raw.origin, 20),
    ref: text(raw.ref, 120),
    orderNumber: text(raw.orderNumber, 60),
    soldAt,
    openedAt: text(raw.openedAt, 40),
    branchId: text(raw.branchId, 80),
    salonName: text(raw.salonName, 120),
    tableName: text(raw.tableName, 120),
    guests,
    openedBy: text(raw.openedBy, 120),
    closedBy: text(raw.closedBy, 120),
    customerName: text(raw.customerName),
    grossMinor: minor(raw.grossMinor),
    discountMinor: minor(raw.discountMinor),
    paidMinor: minor(raw.paidMinor),
    payments: compact(list(raw.payments), normalizePayment),
    lines,
    cancelled: compact(list(raw.cancelled), normalizeCancelled),
  };
  soldTexts.set(sale, local);
  return sale;
}

/** The `sales` of an answer; anything else reads as an empty list. */
export function normalizeSales(body: unknown): SaleRecord[] {
  return isRecord(body) ? compact(list(body.sales), normalizeSaleRecord) : [];
}

export const isRefund = (sale: SaleRecord): boolean => sale.kind === "REFUND";

/** Net value of a sale in kuruş: gross − discount, or −paid for a refund. */
export function saleNetMinor(sale: SaleRecord): number {
  return isRefund(sale) ? -sale.paidMinor : sale.grossMinor - sale.discountMinor;
}

/**
 * Line nets in kuruş: the discount is spread over the lines in proportion to
 * their totals and the leftover kuruş go to the largest remainders (earlier
 * lines first on ties), so the nets always add up to Σ lines − discount.
 */
export function lineNetsMinor(sale: SaleRecord): number[] {
  const totals = sale.lines.map((l) => l.lineMinor);
  const base = totals.reduce((a, b) => a + b, 0);
  const discount = Math.min(sale.discountMinor, base);
  if (base <= 0 || discount <= 0) return totals;
  const shares = totals.map((t) => Math.floor((t * discount) / base));
  let left = discount - shares.reduce((a, b) => a + b, 0);
  const order = totals
    .map((t, i) => ({ i, rest: (t * discount) % base }))
    .sort((a, b) => b.rest - a.rest || a.i - b.i);
  for (const { i } of order) {
    if (left <= 0) break;
    shares[i] += 1;
    left -= 1;
  }
  return totals.map((t, i) => t - shares[i]);
}

/** Receipt number: the delivery order number (else `ref`), or the last six characters of `ref` without hyphens. */
export function receiptNumber(sale: SaleRecord): string {
  if (sale.origin === "package") return sale.orderNumber || sale.ref;
  return sale.ref.replace(/-/g, "").slice(-6).toLocaleUpperCase("tr-TR");
}

const CLASS_LABELS: Readonly<Record<string, string>> = {
  cash: "Nakit",
  card: "Kredi Kartı",
  online: "Online Ödeme",
  meal: "Yemek Kartı",
  qr: "Yemek Kartı",
  cari: "Cari Hesap",
};

export function classLabel(cls: string): string {
  return CLASS_LABELS[cls] ?? "Yemek Kartı";
}

/** "Belirtilmedi" without payments, the one label, or "Karma" for several. */
export function paymentTypeLabel(sale: SaleRecord): string {
  const labels = new Set(sale.payments.map((p) => classLabel(p.class)));
  if (labels.size === 0) return "Belirtilmedi";
  return labels.size === 1 ? [...labels][0] : "Karma";
}

export const UNKNOWN_BRANCH = "Belirsiz";

/** Branch name of a sale: the business's name for its id; without an id the only branch's name. */
export function branchNameFor(branchId: string, branches: readonly BranchAccess[]): string {
  if (branchId === "") return branches.length === 1 ? branches[0].name : UNKNOWN_BRANCH;
  return branches.find((b) => b.id === branchId)?.name ?? UNKNOWN_BRANCH;
}

export const SOURCE_LABELS: Readonly<Record<SaleSource, string>> = {
  table: "Masa",
  package: "Paket Servis",
  quick: "Hızlı Satış",
};

/** Local time text of the sale's time. */
export function soldLocal(sale: SaleRecord): string {
  let local = soldTexts.get(sale);
  if (local === undefined) {
    local = localTextOf(sale.soldAt);
    soldTexts.set(sale, local);
  }
  return local;
}

/** "HH:MM" of an ISO time in local time, "" when unreadable. */
export const localHourMinute = (iso: string): string => localTextOf(iso).slice(11, 16);

/** The records sold within a period (local minute texts, both ends included). */
export function salesInPeriod(sales: readonly SaleRecord[], period: { from: string; to: string }): SaleRecord[] {
  return sales.filter((sale) => {
    const minute = soldLocal(sale).slice(0, 16);
    return minute >= period.from && minute <= period.to;
  });
}
