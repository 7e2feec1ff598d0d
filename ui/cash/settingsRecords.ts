// Cash settings, closed sessions and the ledger as the server sends them, and
// the settings form's validation.
import { cleanText, isRecord } from "../core/storage";

export const PERMISSION_ROWS = [
  ["open", "Kasa Açma"],
  ["close", "Kasa Kapatma"],
  ["cashIn", "Nakit Girişi"],
  ["cashOut", "Nakit Çıkışı"],
  ["viewHistory", "Kasa Geçmişini Görme"],
  ["editSettings", "Kasa Ayarlarını Değiştirme"],
] as const;

export type PermissionKey = (typeof PERMISSION_ROWS)[number][0];

export interface CashSettings {
  version: number;
  saved: boolean;
  canEdit: boolean;
  businessName: string;
  branchName: string;
  openSession: boolean;
  roles: Array<{ code: string; name: string }>;
  general: { registerName: string; isActive: boolean };
  rules: { blockSaleWithoutCash: boolean; requireMovementDescription: boolean; requireDifferenceNote: boolean };
  optionalRules: { managerApprovalForCashOut: boolean; managerApprovalThreshold: string; allowInterimCount: boolean };
  packageCashToDrawer: boolean;
  permissions: Record<PermissionKey, Record<string, boolean>>;
  notifications: {
    shortageAlert: boolean;
    surplusAlert: boolean;
    highCashOutAlert: boolean;
    highCashOutThreshold: string;
    longOpenAlert: boolean;
    longOpenHours: number;
  };
  printing: { autoPrintClosing: boolean; printOpening: boolean; paperWidth: "58" | "80" };
}

const obj = (v: unknown): Record<string, unknown> => (isRecord(v) ? v : {});
const flag = (v: unknown): boolean => v === true;
const amountText = (v: unknown): string => (typeof v === "string" ? v.slice(0, 32) : typeof v === "number" && Number.isFinite(v) ? v.toFixed(2) : "0");

export function normaliseCashSettings(value: unknown): CashSettings {
  const v = obj(value);
  const general = obj(v.general);
  const rules = obj(v.rules);
  const optional = obj(v.optionalRules);
  const notes = obj(v.notifications);
  const printing = obj(v.printing);
  const rawPermissions = obj(v.permissions);
  const roles = Array.isArray(v.roles)
    ? v.roles.flatMap((r) => (isRecord(r) && typeof r.code === "string" && r.code !== "" ? [{ code: r.code, name: cleanText(r.name, 60) || r.code }] : []))
    : [];
  const permissions = {} as CashSettings["permissions"];
  for (const [key] of PERMISSION_ROWS) {
    const row = obj(rawPermissions[key]);
    permissions[key] = Object.fromEntries(roles.map((r) => [r.code, flag(row[r.code])]));
  }
  permissions.editSettings.owner = true;
  return {
    version: typeof v.version === "number" && Number.isFinite(v.version) ? v.version : 0,
    saved: flag(v.saved),
    canEdit: flag(v.canEdit),
    businessName: cleanText(v.businessName, 120),
    branchName: cleanText(v.branchName, 120),
    openSession: flag(v.openSession),
    roles,
    general: { registerName: typeof general.registerName === "string" ? general.registerName.slice(0, 200) : "", isActive: general.isActive !== false },
    rules: {
      blockSaleWithoutCash: flag(rules.blockSaleWithoutCash),
      requireMovementDescription: flag(rules.requireMovementDescription),
      requireDifferenceNote: flag(rules.requireDifferenceNote),
    },
    optionalRules: {
      managerApprovalForCashOut: flag(optional.managerApprovalForCashOut),
      managerApprovalThreshold: amountText(optional.managerApprovalThreshold),
      allowInterimCount: flag(optional.allowInterimCount),
    },
    packageCashToDrawer: flag(v.packageCashToDrawer),
    permissions,
    notifications: {
      shortageAlert: flag(notes.shortageAlert),
      surplusAlert: flag(notes.surplusAlert),
      highCashOutAlert: flag(notes.highCashOutAlert),
      highCashOutThreshold: amountText(notes.highCashOutThreshold),
      longOpenAlert: flag(notes.longOpenAlert),
      longOpenHours: typeof notes.longOpenHours === "number" ? notes.longOpenHours : 12,
    },
    printing: {
      autoPrintClosing: flag(printing.autoPrintClosing),
      printOpening: flag(printing.printOpening),
      paperWidth: printing.paperWidth === "58" ? "58" : "80",
    },
  };
}

export interface SettingsErrors {
  registerName?: string;
  managerApprovalThreshold?: string;
  highCashOutThreshold?: string;
  longOpenHours?: string;
}

const AMOUNT = /^\d+(?:[.,]\d{1,2})?$/;

/** Field errors of the settings form; saving needs none. */
export function validateSettings(s: CashSettings): SettingsErrors {
  const errors: SettingsErrors = {};
  const name = s.general.registerName.trim();
  if (name === "" || Array.from(name).length > 60) errors.registerName = "Kasa adı 1 ile 60 karakter arasında olmalı.";
  if (!AMOUNT.test(s.optionalRules.managerApprovalThreshold.replace(/\s+/g, ""))) errors.managerApprovalThreshold = "Geçerli bir tutar girin.";
  if (!AMOUNT.test(s.notifications.highCashOutThreshold.replace(/\s+/g, ""))) errors.highCashOutThreshold = "Geçerli bir tutar girin.";
  const hours = s.notifications.longOpenHours;
  if (!Number.isInteger(hours) || hours < 1 || hours > 168) errors.longOpenHours = "1 ile 168 arasında olmalı.";
  return errors;
}

// ---- history and ledger -------------------------------------------------------------

export interface ClosedSession {
  id: string;
  openedAt: string;
  closedAt: string;
  openedBy: string;
  closedBy: string;
  openingMinor: number;
  expectedMinor: number;
  countedMinor: number;
  differenceMinor: number;
  differenceNote: string;
}

export type SessionStatus = "balanced" | "shortage" | "surplus";
export const STATUS_LABELS: Record<SessionStatus, string> = { balanced: "Tam", shortage: "Eksik", surplus: "Fazla" };

export function sessionStatus(s: ClosedSession): SessionStatus {
  return s.differenceMinor === 0 ? "balanced" : s.differenceMinor < 0 ? "shortage" : "surplus";
}

export interface CashHistory {
  sessions: ClosedSession[];
  summary: { total: number; balanced: number; shortage: number; surplus: number };
}

const int = (v: unknown): number => (typeof v === "number" && Number.isSafeInteger(v) ? v : 0);
const str = (v: unknown, max = 200): string => cleanText(v, max);

export function normaliseHistory(value: unknown): CashHistory {
  const v = obj(value);
  const summary = obj(v.summary);
  return {
    sessions: Array.isArray(v.sessions)
      ? v.sessions.flatMap((s) =>
          isRecord(s) && typeof s.id === "string"
            ? [
                {
                  id: s.id,
                  openedAt: str(s.openedAt, 40),
                  closedAt: str(s.closedAt, 40),
                  openedBy: str(s.openedBy, 120),
                  closedBy: str(s.closedBy, 120),
                  openingMinor: int(s.openingMinor),
                  expectedMinor: int(s.expectedMinor),
                  countedMinor: int(s.countedMinor),
                  differenceMinor: int(s.differenceMinor),
                  differenceNote: str(s.differenceNote),
                },
              ]
            : [],
        )
      : [],
    summary: { total: int(summary.total), balanced: int(summary.balanced), shortage: int(summary.shortage), surplus: int(summary.surplus) },
  };
}

export type LedgerType = "opening" | "sale" | "cash-in" | "cash-out" | "refund";
export const LEDGER_LABELS: Record<LedgerType, string> = {
  opening: "Kasa Açılışı",
  sale: "Nakit Satış",
  "cash-in": "Nakit Girişi",
  "cash-out": "Nakit Çıkışı",
  refund: "Nakit İade",
};

export interface LedgerEntry {
  id: string;
  type: LedgerType;
  description: string;
  user: string;
  amountMinor: number;
  balanceMinor: number;
  createdAt: string;
}

export interface CashLedger {
  sessionId: string | null;
  status: string | null;
  openingMinor: number;
  salesMinor: number;
  inMinor: number;
  outMinor: number;
  balanceMinor: number;
  entries: LedgerEntry[];
}

export function normaliseLedger(value: unknown): CashLedger {
  const v = obj(value);
  return {
    sessionId: typeof v.sessionId === "string" && v.sessionId !== "" ? v.sessionId : null,
    status: typeof v.status === "string" ? v.status : null,
    openingMinor: int(v.openingMinor),
    salesMinor: int(v.salesMinor),
    inMinor: int(v.inMinor),
    outMinor: int(v.outMinor),
    balanceMinor: int(v.balanceMinor),
    entries: Array.isArray(v.entries)
      ? v.entries.flatMap((e) =>
          isRecord(e) && typeof e.id === "string" && typeof e.type === "string" && e.type in LEDGER_LABELS
            ? [
                {
                  id: e.id,
                  type: e.type as LedgerType,
                  description: str(e.description),
                  user: str(e.user, 120),
                  amountMinor: int(e.amountMinor),
                  balanceMinor: int(e.balanceMinor),
                  createdAt: str(e.createdAt, 40),
                },
              ]
            : [],
        )
      : [],
  };
}
