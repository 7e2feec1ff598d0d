// The cash register's calls. Money operations go through the outbox's
// direct-then-queue pattern; reads fall back to the last confirmed state plus
// what is queued.
import { apiJson, isNetworkFailure } from "../core/api";
import type { ScopeTask } from "../core/backgroundTasks";
import { getCurrentScope, onOperationSent, readOutbox, sendOrQueue, type OutboxKind } from "../core/outbox";
import type { BusinessScope } from "../core/session";
import { CACHE_KEYS, isRecord, readCache, writeCache } from "../core/storage";
import { offlineRefusal, projectCash, type OfflineRules } from "./offlineModel";
import { normaliseCashState, normaliseCounts, type CashState, type InterimCount } from "./records";
import { normaliseCashSettings, normaliseHistory, normaliseLedger, type CashHistory, type CashLedger, type CashSettings } from "./settingsRecords";

export const PREFETCH_INTERVAL_MS = 300_000;

function readBase(scope: BusinessScope): CashState | null {
  const stored = readCache(CACHE_KEYS.cashBase(scope));
  return isRecord(stored) ? normaliseCashState(stored) : null;
}

function storeBase(scope: BusinessScope, state: CashState): void {
  const { queued: _q, alerts: _a, ...base } = state;
  writeCache(CACHE_KEYS.cashBase(scope), base);
}

/** An answer becomes the offline base unless it is a collect answer without a session. */
function keepsBase(kind: OutboxKind, answer: unknown): boolean {
  return isRecord(answer) && (kind !== "collect" || "session" in answer);
}

function readOfflineRules(scope: BusinessScope): OfflineRules | null {
  const stored = readCache(CACHE_KEYS.cashOfflineRules(scope));
  if (!isRecord(stored)) return null;
  return { approval: stored.approval === true, threshold: typeof stored.threshold === "string" ? stored.threshold : "" };
}

/** The stored base (or an empty closed drawer of the scope's branch) with the scope's queued entries. */
export function projectedCash(scope: BusinessScope): CashState {
  const base = readBase(scope) ?? { branchId: scope.branchId, branchName: "", operatorName: "", session: null };
  return projectCash(base, readOutbox(scope).pending);
}

export async function loadCashState(): Promise<CashState> {
  const scope = getCurrentScope();
  let state: CashState;
  try {
    state = normaliseCashState(await apiJson("/auth/business/cash"));
  } catch (error) {
    if (!scope || !isNetworkFailure(error)) throw error;
    const base = readBase(scope);
    if (!base) throw error;
    return projectCash(base, readOutbox(scope).pending);
  }
  if (!scope) return state;
  storeBase(scope, state);
  return projectCash(state, readOutbox(scope).pending);
}

async function cashOperation(kind: OutboxKind, body: Record<string, unknown>, requestId: string): Promise<CashState> {
  const outcome = await sendOrQueue({
    kind,
    body,
    requestId,
    offlineCheck: (scope) => offlineRefusal(kind, body, projectedCash(scope), readOfflineRules(scope)),
  });
  if (outcome.queued) return projectedCash(outcome.scope);
  const scope = getCurrentScope();
  const state = normaliseCashState(outcome.answer);
  if (scope && keepsBase(kind, outcome.answer)) storeBase(scope, state);
  return state;
}

export function openCash(amount: string, requestId: string): Promise<CashState> {
  return cashOperation("cash.open", { openingAmount: amount }, requestId);
}

export function recordCashMovement(direction: "IN" | "OUT", amount: string, description: string, requestId: string): Promise<CashState> {
  return cashOperation("cash.movement", { direction, amount, description }, requestId);
}

export function closeCash(counted: string, note: string, requestId: string): Promise<CashState> {
  return cashOperation("cash.close", { countedAmount: counted, differenceNote: note }, requestId);
}

/** A sale's (or refund's) collection; the body carries its own `requestId`. */
export function collectPayment(body: Record<string, unknown> & { requestId: string }): Promise<CashState> {
  return cashOperation("collect", body, body.requestId);
}

export async function loadInterimCounts(): Promise<{ counts: InterimCount[]; allowed: boolean }> {
  const answer = await apiJson("/auth/business/cash/interim-counts");
  return { counts: normaliseCounts(isRecord(answer) ? answer.counts : null), allowed: isRecord(answer) && answer.allowed === true };
}

export async function saveInterimCount(counted: string, note: string, requestId: string): Promise<InterimCount[]> {
  const answer = await apiJson("/auth/business/cash/interim-count", {
    method: "POST",
    body: JSON.stringify({ countedAmount: counted, note, requestId }),
  });
  return normaliseCounts(isRecord(answer) ? answer.counts : null);
}

/** Reads the settings and keeps the manager-approval rule of the current scope for the offline checks. */
export async function loadCashSettings(): Promise<CashSettings> {
  const scope = getCurrentScope();
  const settings = normaliseCashSettings(await apiJson("/auth/business/cash/settings"));
  if (scope)
    writeCache(CACHE_KEYS.cashOfflineRules(scope), {
      approval: settings.optionalRules.managerApprovalForCashOut,
      threshold: settings.optionalRules.managerApprovalThreshold,
    });
  return settings;
}

export async function saveCashSettings(settings: CashSettings): Promise<CashSettings> {
  const { version, packageCashToDrawer, general, optionalRules, rules, permissions, notifications, printing } = settings;
  const body = { version, packageCashToDrawer, general, optionalRules, rules, permissions, notifications, printing };
  return normaliseCashSettings(await apiJson("/auth/business/cash/settings", { method: "POST", body: JSON.stringify(body) }));
}

export async function loadCashHistory(from: string, to: string): Promise<CashHistory> {
  return normaliseHistory(await apiJson(`/auth/business/cash/history?from=${encodeURIComponent(from)}&to=${encodeURIComponent(to)}`));
}

export async function loadCashLedger(sessionId: string | null): Promise<CashLedger> {
  const query = sessionId ? `?sessionId=${encodeURIComponent(sessionId)}` : "";
  return normaliseLedger(await apiJson(`/auth/business/cash/ledger${query}`));
}

export async function prefetchCash(): Promise<void> {
  await Promise.allSettled([loadCashState(), loadCashSettings()]);
}

/** Opens the page's print dialog after opening or closing when the settings ask for it; never fails. */
export async function printAfterCash(kind: "open" | "close"): Promise<void> {
  try {
    const { printing } = await loadCashSettings();
    if (kind === "open" ? printing.printOpening : printing.autoPrintClosing) window.print();
  } catch {
    /* printing never touches the cash record */
  }
}

/** Accepted replays whose answer is a full cash state become the offline base. */
export const cashBaseTask: ScopeTask = {
  where: "all",
  start: () =>
    onOperationSent((scope, kind, answer) => {
      if (isRecord(answer) && "session" in answer && "operatorName" in answer && keepsBase(kind, answer))
        storeBase(scope, normaliseCashState(answer));
    }),
};

export const cashPrefetchTask: ScopeTask = {
  where: "app",
  start: () => {
    void prefetchCash();
    const timer = setInterval(() => void prefetchCash(), PREFETCH_INTERVAL_MS);
    return () => clearInterval(timer);
  },
};
