// Cash register records as the server sends them, their normalisers, and the
// amount rules every cash screen and the offline model share.
import { formatMinor } from "../core/money";
import { cleanText, isRecord } from "../core/storage";


export interface CashMovement {
  id: string;
  direction: "IN" | "OUT";
  amountMinor: number;
  description: string;
  createdByName: string;
  createdAt: string;
}

export interface CashSession {
  id: string;
  openedByName: string;
  openedAt: string;
  openingMinor: number;
  salesMinor: number;
  refundsMinor: number;
  inMinor: number;
  outMinor: number;
  expectedMinor: number;
  movements: CashMovement[];
}

export interface CashRules {
  registerActive: boolean;
  blockSaleWithoutCash: boolean;
  requireDifferenceNote: boolean;
  requireMovementDescription: boolean;
}

export interface CashState {
  branchId: string | null;
  branchName: string;
  operatorName: string;
  session: CashSession | null;
  rules?: CashRules;
  alerts?: string[];
  queued?: boolean;
}

export interface InterimCount {
  id: string;
  createdAt: string;
  countedBy: string;
  expectedMinor: number;
  countedMinor: number;
  differenceMinor: number;
  note: string;
}

export const INVALID_AMOUNT_TEXT = "Geçerli bir tutar girin.";
export const READ_FAILED_TEXT = "Kasa bilgisi alınamadı.";
export const OPERATION_FAILED_TEXT = "İşlem tamamlanamadı.";

const int = (value: unknown): number => (typeof value === "number" && Number.isSafeInteger(value) ? value : 0);
const text = (value: unknown, max = 200): string => cleanText(value, max);
const time = (value: unknown): string => (typeof value === "string" && !Number.isNaN(Date.parse(value)) ? value : "");

function normaliseMovement(value: unknown): CashMovement | null {
  if (!isRecord(value) || typeof value.id !== "string") return null;
  if (value.direction !== "IN" && value.direction !== "OUT") return null;
  const amountMinor = int(value.amountMinor);
  if (amountMinor <= 0) return null;
  return {
    id: value.id,
    direction: value.direction,
    amountMinor,
    description: text(value.description),
    createdByName: text(value.createdByName, 120),
    createdAt: time(value.createdAt),
  };
}

export function expectedOf(s: Omit<CashSession, "expectedMinor" | "movements" | "id" | "openedByName" | "openedAt">): number {
  return s.openingMinor + s.salesMinor - s.refundsMinor + s.inMinor - s.outMinor;
}

function normaliseSession(value: unknown): CashSession | null {
  if (!isRecord(value) || typeof value.id !== "string" || value.id === "") return null;
  const session: CashSession = {
    id: value.id,
    openedByName: text(value.openedByName, 120),
    openedAt: time(value.openedAt),
    openingMinor: int(value.openingMinor),
    salesMinor: int(value.salesMinor),
    refundsMinor: int(value.refundsMinor),
    inMinor: int(value.inMinor),
    outMinor: int(value.outMinor),
    expectedMinor: 0,
    movements: Array.isArray(value.movements) ? value.movements.map(normaliseMovement).filter((m): m is CashMovement => m !== null) : [],
  };
  session.expectedMinor = typeof value.expectedMinor === "number" && Number.isSafeInteger(value.expectedMinor) ? value.expectedMinor : expectedOf(session);
  return session;
}

export function normaliseCashState(value: unknown): CashState {
  const v = isRecord(value) ? value : {};
  const state: CashState = {
    branchId: typeof v.branchId === "string" ? v.branchId : null,
    branchName: text(v.branchName, 120),
    operatorName: text(v.operatorName, 120),
    session: normaliseSession(v.session),
  };
  if (isRecord(v.rules)) {
    const r = v.rules;
    state.rules = {
      registerActive: r.registerActive !== false,
      blockSaleWithoutCash: r.blockSaleWithoutCash === true,
      requireDifferenceNote: r.requireDifferenceNote !== false,
      requireMovementDescription: r.requireMovementDescription !== false,
    };
  }
  if (Array.isArray(v.alerts)) state.alerts = v.alerts.filter((a): a is string => typeof a === "string");
  return state;
}

export function normaliseInterimCount(value: unknown): InterimCount | null {
  if (!isRecord(value) || typeof value.id !== "string") return null;
  return {
    id: value.id,
    createdAt: time(value.createdAt),
    countedBy: text(value.countedBy, 120),
    expectedMinor: int(value.expectedMinor),
    countedMinor: int(value.countedMinor),
    differenceMinor: int(value.differenceMinor),
    note: text(value.note),
  };
}

export function normaliseCounts(value: unknown): InterimCount[] {
  return Array.isArray(value) ? value.map(normaliseInterimCount).filter((c): c is InterimCount => c !== null) : [];
}

// ---- amounts ---------------------------------------------------------------------

/** "+" before positive amounts, the minus sign before negative ones, nothing before 0. */
export function formatSignedMinor(minor: number): string {
  if (minor === 0) return formatMinor(0);
  return `${minor > 0 ? "+" : "−"}${formatMinor(Math.abs(minor))}`;
}

function two(n: number): string {
  return String(n).padStart(2, "0");
}

/** Local hours and minutes, empty when unreadable. */
export function localClock(iso: string): string {
  const d = new Date(iso);
  return Number.isNaN(d.getTime()) ? "" : `${two(d.getHours())}:${two(d.getMinutes())}`;
}

/** Local calendar date as year-month-day. */
export function localDate(d: Date): string {
  return `${d.getFullYear()}-${two(d.getMonth() + 1)}-${two(d.getDate())}`;
}

export function shortDateTime(iso: string): string {
  const d = new Date(iso);
  if (Number.isNaN(d.getTime())) return "—";
  return d.toLocaleString("tr-TR", { day: "2-digit", month: "2-digit", year: "numeric", hour: "2-digit", minute: "2-digit" });
}
