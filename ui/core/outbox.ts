// The money outbox: operations that change money on the server are sent
// directly, and when the server cannot be reached they wait here, per scope,
// and are replayed one at a time, in order, under their request id.
import { ApiError, answerJson, apiJson, apiRequest, isNetworkFailure, mayHaveArrived, serverErrorText, type ApiAnswer } from "./api";
import { OnlineMonitor } from "./online";
import type { BusinessScope } from "./session";
import { isRecord, readText, scopeKey, scopeText, SCOPE_KEYS, writeText } from "./storage";

/** Kind → endpoint and label in the badge. A new money operation is one line here. */
export const OUTBOX_KINDS = {
  collect: { endpoint: "/auth/business/cash/collect", label: "Tahsilat" },
  "cash.open": { endpoint: "/auth/business/cash/open", label: "Kasa açılışı" },
  "cash.close": { endpoint: "/auth/business/cash/close", label: "Kasa kapanışı" },
  "cash.movement": { endpoint: "/auth/business/cash/movements", label: "Kasa hareketi" },
} as const;

export type OutboxKind = keyof typeof OUTBOX_KINDS;

export interface OutboxEntry {
  id: string;
  kind: OutboxKind;
  body: Record<string, unknown>;
  occurredAt: string;
  attempts: number;
  serverErrors: number;
  error?: string;
}

export interface OutboxState {
  pending: OutboxEntry[];
  failed: OutboxEntry[];
  alerts: string[];
}

export interface OutboxSummary {
  pending: number;
  failed: OutboxEntry[];
  alerts: string[];
  nearFull: boolean;
}

export type NewEntry = Pick<OutboxEntry, "id" | "kind" | "body" | "occurredAt">;
export type EnqueueResult = { ok: true } | { ok: false; reason: "full" | "storage" };

export const MAX_STATE_CHARS = 3_000_000;
export const NEAR_FULL_CHARS = 2_400_000;
export const MAX_ALERTS = 50;
export const MAX_SERVER_ERRORS = 20;
export const REPLAY_TIMEOUT_MS = 20_000;
export const DIRECT_TIMEOUT_MS = 10_000;
export const AUTO_FLUSH_INTERVAL_MS = 15_000;
const MAX_BACKOFF_MS = 30_000;

export const FAILED_FALLBACK_TEXT = "İşlem tamamlanamadı.";
export const GAVE_UP_TEXT = "Sunucu bu işlemi tekrar tekrar işleyemedi.";
export const FULL_TEXT = "Yerel hafıza dolu. Bu işlem için internet bağlantısı gerekli.";
export const STORAGE_TEXT = "İşlem cihaza kaydedilemedi. İnternet bağlantısı gerekli.";

const EMPTY_SUMMARY: OutboxSummary = Object.freeze({ pending: 0, failed: [], alerts: [], nearFull: false }) as OutboxSummary;

// ---- records ---------------------------------------------------------------

function isKind(value: unknown): value is OutboxKind {
  return typeof value === "string" && Object.prototype.hasOwnProperty.call(OUTBOX_KINDS, value);
}

function count(value: unknown): number {
  return typeof value === "number" && Number.isFinite(value) && value > 0 ? Math.floor(value) : 0;
}

function normaliseEntry(value: unknown, failed: boolean): OutboxEntry | null {
  if (!isRecord(value)) return null;
  const { id, kind, body, occurredAt } = value;
  if (typeof id !== "string" || id === "" || !isKind(kind) || !isRecord(body)) return null;
  if (typeof occurredAt !== "string" || Number.isNaN(Date.parse(occurredAt))) return null;
  const entry: OutboxEntry = { id, kind, body, occurredAt, attempts: count(value.attempts), serverErrors: count(value.serverErrors) };
  if (failed) entry.error = typeof value.error === "string" ? value.error : FAILED_FALLBACK_TEXT;
  return entry;
}

function entries(value: unknown, failed: boolean): OutboxEntry[] {
  if (!Array.isArray(value)) return [];
  const out: OutboxEntry[] = [];
  const seen = new Set<string>();
  for (const item of value) {
    const entry = normaliseEntry(item, failed);
    if (entry && !seen.has(entry.id)) {
      seen.add(entry.id);
      out.push(entry);
    }
  }
  return out;
}

/** Reads a stored state; anything unreadable gives the empty state. */
export function parseOutboxState(text: string | null): OutboxState {
  let value: unknown;
  try {
    value = text === null ? undefined : JSON.parse(text);
  } catch {
    value = undefined;
  }
  if (!isRecord(value)) return { pending: [], failed: [], alerts: [] };
  const alerts = Array.isArray(value.alerts) ? value.alerts.filter((a): a is string => typeof a === "string") : [];
  return { pending: entries(value.pending, false), failed: entries(value.failed, true), alerts: alerts.slice(-MAX_ALERTS) };
}

// ---- the page's scope --------------------------------------------------------

let currentScope: BusinessScope | null = null;

export function getCurrentScope(): BusinessScope | null {
  return currentScope;
}

/**
 * Sets the page's scope. Loops and back-off timers of any other scope stop: the
 * server books into the session's selection, so an entry is only ever sent
 * while its own scope is the current one.
 */
export function setCurrentScope(scope: BusinessScope | null): void {
  currentScope = scope ? { restaurantId: scope.restaurantId, branchId: scope.branchId } : null;
  const current = currentScope ? scopeKey(SCOPE_KEYS.outbox, currentScope) : null;
  for (const [key, slot] of slots) {
    if (key === current) continue;
    slot.generation += 1;
    if (slot.timer !== null) clearTimeout(slot.timer);
    slot.timer = null;
    slot.retries = 0;
  }
}

function isCurrent(scope: BusinessScope): boolean {
  return currentScope !== null && scopeText(currentScope) === scopeText(scope);
}

// ---- per key memory ----------------------------------------------------------

interface Slot {
  state: OutboxState;
  /** The stored text this page last read or wrote: the base of the merge with other pages. */
  synced: string | null;
  length: number;
  retries: number;
  timer: ReturnType<typeof setTimeout> | null;
  loop: Promise<void> | null;
  /** Raised whenever this scope stops being current; a loop started under another value stops. */
  generation: number;
  summary: OutboxSummary | null;
  summaryAt: number;
}

const slots = new Map<string, Slot>();
let changeCounter = 0;
let inFlight = 0;
let idleWaiters: Array<() => void> = [];
const changedListeners = new Set<() => void>();

export type SentListener = (scope: BusinessScope, kind: OutboxKind, answer: unknown) => void;
const sentListeners = new Set<SentListener>();

function slotFor(scope: BusinessScope): Slot {
  const key = scopeKey(SCOPE_KEYS.outbox, scope);
  let slot = slots.get(key);
  if (!slot) {
    const text = readText(key);
    slot = {
      state: parseOutboxState(text),
      synced: text,
      length: text?.length ?? 0,
      retries: 0,
      timer: null,
      loop: null,
      generation: 0,
      summary: null,
      summaryAt: -1,
    };
    slots.set(key, slot);
  }
  return slot;
}

function notifyChanged(): void {
  changeCounter += 1;
  for (const listener of [...changedListeners]) listener();
}

function ids(state: OutboxState): Set<string> {
  return new Set([...state.pending, ...state.failed].map((e) => e.id));
}

/**
 * Three-way merge with what another page of this origin stored since this page
 * last synced: entries it added come in, entries it removed go, and this page's
 * own removals (absent here, present in the base) stay removed.
 */
export function mergeStored(ours: OutboxState, base: OutboxState, stored: OutboxState): OutboxState {
  const baseIds = ids(base);
  const storedIds = ids(stored);
  const ourIds = ids(ours);
  const keep = (e: OutboxEntry) => storedIds.has(e.id) || !baseIds.has(e.id);
  const added = (e: OutboxEntry) => !baseIds.has(e.id) && !ourIds.has(e.id);
  const newPending = stored.pending.filter(added);
  const pending = [...ours.pending.filter(keep), ...newPending];
  if (newPending.length > 0) pending.sort((a, b) => (a.occurredAt < b.occurredAt ? -1 : a.occurredAt > b.occurredAt ? 1 : 0));
  const baseAlerts = new Set(base.alerts);
  const storedAlerts = new Set(stored.alerts);
  const alerts = [
    ...ours.alerts.filter((a) => storedAlerts.has(a) || !baseAlerts.has(a)),
    ...stored.alerts.filter((a) => !baseAlerts.has(a) && !ours.alerts.includes(a)),
  ];
  return {
    pending,
    failed: [...ours.failed.filter(keep), ...stored.failed.filter(added)],
    alerts: alerts.slice(-MAX_ALERTS),
  };
}

/** Takes in what another page stored under this key since this page last read or wrote it. */
function syncFromStore(key: string, slot: Slot): boolean {
  const text = readText(key);
  if (text === slot.synced) return false;
  slot.state = mergeStored(slot.state, parseOutboxState(slot.synced), parseOutboxState(text));
  slot.synced = text;
  slot.length = text?.length ?? 0;
  return true;
}

/** Applies `change` to the state merged with the store and writes it; nothing changes when the write fails. */
function writeState(scope: BusinessScope, change: (state: OutboxState) => OutboxState): EnqueueResult {
  const key = scopeKey(SCOPE_KEYS.outbox, scope);
  const slot = slotFor(scope);
  if (syncFromStore(key, slot)) notifyChanged();
  const next = change(slot.state);
  const text = JSON.stringify(next);
  if (text.length > MAX_STATE_CHARS) return { ok: false, reason: "full" };
  if (!writeText(key, text)) return { ok: false, reason: "storage" };
  slot.state = next;
  slot.synced = text;
  slot.length = text.length;
  notifyChanged();
  return { ok: true };
}

if (typeof window !== "undefined") {
  window.addEventListener("storage", (event) => {
    if (event.key === null) {
      for (const [key, slot] of slots) syncFromStore(key, slot);
      notifyChanged();
      return;
    }
    const slot = slots.get(event.key);
    if (slot && syncFromStore(event.key, slot)) notifyChanged();
  });
}

// ---- reading -------------------------------------------------------------------

export function readOutbox(scope: BusinessScope): OutboxState {
  return slotFor(scope).state;
}

export function outboxSummary(scope: BusinessScope | null): OutboxSummary {
  if (!scope) return EMPTY_SUMMARY;
  const slot = slotFor(scope);
  if (slot.summary && slot.summaryAt === changeCounter) return slot.summary;
  const { pending, failed, alerts } = slot.state;
  const nearFull = slot.length > NEAR_FULL_CHARS;
  const previous = slot.summary;
  slot.summaryAt = changeCounter;
  // Another key's change moves the counter too; keep the same object when nothing here changed.
  if (
    previous &&
    previous.pending === pending.length &&
    previous.failed === failed &&
    previous.alerts === alerts &&
    previous.nearFull === nearFull
  )
    return previous;
  slot.summary = { pending: pending.length, failed, alerts, nearFull };
  return slot.summary;
}

/** Subscribes to every change of any outbox; gives the unsubscribe action. */
export function subscribeOutbox(listener: () => void): () => void {
  changedListeners.add(listener);
  return () => changedListeners.delete(listener);
}

export function onOperationSent(listener: SentListener): () => void {
  sentListeners.add(listener);
  return () => sentListeners.delete(listener);
}

// ---- changing --------------------------------------------------------------------

export function enqueueOperation(scope: BusinessScope, entry: NewEntry): EnqueueResult {
  return writeState(scope, (state) => {
    if (state.pending.some((e) => e.id === entry.id) || state.failed.some((e) => e.id === entry.id)) return state;
    const { id, kind, body, occurredAt } = entry;
    return { ...state, pending: [...state.pending, { id, kind, body, occurredAt, attempts: 0, serverErrors: 0 }] };
  });
}

function byTime(a: OutboxEntry, b: OutboxEntry): number {
  return a.occurredAt < b.occurredAt ? -1 : a.occurredAt > b.occurredAt ? 1 : 0;
}

export function retryFailedEntry(scope: BusinessScope, id: string): void {
  writeState(scope, (state) => {
    const entry = state.failed.find((e) => e.id === id);
    if (!entry) return state;
    const { error: _dropped, ...rest } = entry;
    const pending = [...state.pending, { ...rest, attempts: 0, serverErrors: 0 }].sort(byTime);
    return { ...state, pending, failed: state.failed.filter((e) => e !== entry) };
  });
  void flushOutbox(scope);
}

export function discardFailedEntry(scope: BusinessScope, id: string): void {
  writeState(scope, (state) => ({ ...state, failed: state.failed.filter((e) => e.id !== id) }));
}

export function clearOutboxAlerts(scope: BusinessScope): void {
  writeState(scope, (state) => ({ ...state, alerts: [] }));
}

// ---- sending -----------------------------------------------------------------------

type Outcome =
  | { result: "sent"; alerts: string[] }
  | { result: "retry"; counted: boolean }
  | { result: "rejected"; reason: string };

function classify(answer: ApiAnswer): Outcome {
  if (answer.status >= 200 && answer.status <= 299) {
    const body = answerJson(answer);
    const alerts = isRecord(body) && Array.isArray(body.alerts) ? body.alerts.filter((a): a is string => typeof a === "string") : [];
    return { result: "sent", alerts };
  }
  const s = answer.status;
  if (s === 401 || s === 408 || s === 429 || s >= 500) return { result: "retry", counted: s >= 500 && s !== 502 && s !== 503 && s !== 504 };
  return { result: "rejected", reason: serverErrorText(answer) };
}

/** The replayed body: the caller's fields with the entry's id, time and the replay mark on top. */
export function replayBody(entry: OutboxEntry): Record<string, unknown> {
  return { ...entry.body, requestId: entry.id, occurredAt: entry.occurredAt, offlineReplay: true };
}

async function sendEntry(scope: BusinessScope, entry: OutboxEntry): Promise<Outcome> {
  let answer: ApiAnswer;
  inFlight += 1;
  try {
    answer = await apiRequest(OUTBOX_KINDS[entry.kind].endpoint, {
      method: "POST",
      body: JSON.stringify(replayBody(entry)),
      timeoutMs: REPLAY_TIMEOUT_MS,
    });
  } catch {
    return { result: "retry", counted: false };
  } finally {
    inFlight -= 1;
    if (inFlight === 0) {
      const waiters = idleWaiters;
      idleWaiters = [];
      for (const resolve of waiters) resolve();
    }
  }
  const outcome = classify(answer);
  if (outcome.result === "sent") {
    const body = answerJson(answer);
    for (const listener of [...sentListeners]) {
      try {
        listener(scope, entry.kind, body);
      } catch {
        /* a listener's fault never stops the queue */
      }
    }
  }
  return outcome;
}

function settle(state: OutboxState, id: string, outcome: Outcome): OutboxState {
  const entry = state.pending.find((e) => e.id === id);
  if (!entry) return state;
  const others = state.pending.filter((e) => e !== entry);
  switch (outcome.result) {
    case "sent":
      return { ...state, pending: others, alerts: [...state.alerts, ...outcome.alerts].slice(-MAX_ALERTS) };
    case "rejected":
      return { ...state, pending: others, failed: [...state.failed, { ...entry, error: outcome.reason }] };
    case "retry": {
      const next = { ...entry, attempts: entry.attempts + 1, serverErrors: entry.serverErrors + (outcome.counted ? 1 : 0) };
      if (next.serverErrors >= MAX_SERVER_ERRORS)
        return { ...state, pending: others, failed: [...state.failed, { ...next, error: GAVE_UP_TEXT }] };
      return { ...state, pending: state.pending.map((e) => (e === entry ? next : e)) };
    }
  }
}

function planBackoff(scope: BusinessScope, slot: Slot): void {
  if (slot.timer !== null) return;
  const delay = Math.min(2000 * 2 ** Math.min(slot.retries, 4), MAX_BACKOFF_MS);
  slot.retries += 1;
  slot.timer = setTimeout(() => {
    slot.timer = null;
    void flushOutbox(scope);
  }, delay);
}

async function runLoop(scope: BusinessScope, slot: Slot, generation: number): Promise<void> {
  const key = scopeKey(SCOPE_KEYS.outbox, scope);
  for (;;) {
    if (slot.generation !== generation || !isCurrent(scope)) return;
    if (syncFromStore(key, slot)) notifyChanged();
    const head = slot.state.pending[0];
    if (!head) {
      slot.retries = 0;
      return;
    }
    const outcome = await sendEntry(scope, head);
    if (!writeState(scope, (state) => settle(state, head.id, outcome)).ok) return;
    if (outcome.result === "retry") {
      if (slot.generation === generation && isCurrent(scope)) planBackoff(scope, slot);
      return;
    }
    slot.retries = 0;
  }
}

/** Starts sending the scope's pending entries, or joins the send already running; only for the current scope. */
export function flushOutbox(scope: BusinessScope): Promise<void> {
  const slot = slotFor(scope);
  if (slot.loop) return slot.loop;
  if (!isCurrent(scope) || slot.state.pending.length === 0) return Promise.resolve();
  const loop = runLoop(scope, slot, slot.generation).finally(() => {
    if (slot.loop === loop) slot.loop = null;
  });
  slot.loop = loop;
  return loop;
}

/**
 * Stops every send loop and timer and waits for the send in flight, before the
 * session's selection changes on the server. The returned action restores the
 * previous scope when the change did not happen.
 */
export async function holdOutboxForSwitch(): Promise<() => void> {
  const previous = currentScope;
  setCurrentScope(null);
  if (inFlight > 0) await new Promise<void>((resolve) => idleWaiters.push(resolve));
  return () => {
    if (currentScope === null) setCurrentScope(previous);
  };
}

/** The automatic triggers of the main page: now, back online, window focus, the browser's online event, every 15 s. */
export function startAutoFlush(scope: BusinessScope): () => void {
  const flush = () => void flushOutbox(scope);
  flush();
  const unsubscribe = OnlineMonitor.subscribe((online) => {
    if (online) flush();
  });
  window.addEventListener("focus", flush);
  window.addEventListener("online", flush);
  const timer = setInterval(flush, AUTO_FLUSH_INTERVAL_MS);
  return () => {
    unsubscribe();
    window.removeEventListener("focus", flush);
    window.removeEventListener("online", flush);
    clearInterval(timer);
  };
}

// ---- the callers' pattern ------------------------------------------------------------

export type SendOutcome<T> = { queued: false; answer: T } | { queued: true; scope: BusinessScope };

/** A refusal of the offline model: the operation is neither sent nor queued. */
export class OfflineRefusal extends Error {
  constructor(message: string) {
    super(message);
    this.name = "OfflineRefusal";
  }
}

export interface SendOrQueue {
  kind: OutboxKind;
  body: Record<string, unknown>;
  requestId: string;
  /** The owning feature's offline rule, run against what is stored; a text refuses the operation. */
  offlineCheck(scope: BusinessScope): string | null;
}

/**
 * Direct call while nothing waits; otherwise, or when the direct call got no
 * answer, the operation is queued under the same request id. After a call that
 * may have reached the server the offline rules are not run: the operation may
 * already be booked, and the server recognises the repeat by its id.
 */
export async function sendOrQueue<T = unknown>({ kind, body, requestId, offlineCheck }: SendOrQueue): Promise<SendOutcome<T>> {
  const scope = currentScope;
  const endpoint = OUTBOX_KINDS[kind].endpoint;
  const request = () =>
    apiJson<T>(endpoint, { method: "POST", body: JSON.stringify({ ...body, requestId }), timeoutMs: DIRECT_TIMEOUT_MS });
  if (!scope) return { queued: false, answer: await request() };
  let inDoubt = false;
  if (readOutbox(scope).pending.length === 0) {
    try {
      return { queued: false, answer: await request() };
    } catch (error) {
      if (!isNetworkFailure(error)) throw error;
      inDoubt = mayHaveArrived(error);
    }
  }
  if (!inDoubt) {
    const refusal = offlineCheck(scope);
    if (refusal) throw new OfflineRefusal(refusal);
  }
  const queued = enqueueOperation(scope, { id: requestId, kind, body, occurredAt: new Date().toISOString() });
  if (!queued.ok) throw new ApiError(queued.reason === "full" ? FULL_TEXT : STORAGE_TEXT, 0);
  if (OnlineMonitor.isOnline()) void flushOutbox(scope);
  return { queued: true, scope };
}

/** Forgets every in-memory state and timer (tests). */
export function resetOutboxMemory(): void {
  for (const slot of slots.values()) if (slot.timer !== null) clearTimeout(slot.timer);
  slots.clear();
  currentScope = null;
  inFlight = 0;
  idleWaiters = [];
}
