// The catalog cache: one entry per restaurant in memory, the pending copy
// (local edits the server does not have yet) and the last copy the server
// confirmed in local storage, and the load/save loop with the server.
//
// The last copy doubles as the base of local edits: a conflict is resolved by
// rebasing this device's changes relative to it onto the server's catalog, so
// it is only replaced while no local edit is waiting on it.

import { answerJson, apiRequest, jsonBody } from "../core/api";
import {
  RESTAURANT_KEYS,
  WINDOW_EVENTS,
  emitWindowEvent,
  isRecord,
  readJson,
  readText,
  removeKey,
  restaurantKey,
  writeJson,
} from "../core/storage";
import { normalizeCategories, type Category } from "./records";
import { mergePictures, rebaseCatalog, sameCatalog } from "./merge";
import { applyCountStockTo, type CountStockResult, type StockDelta } from "./countStock";

export const CATALOG_PATH = "/auth/business/catalog";
const SAVE_DEBOUNCE_MS = 350;
const SAVE_RETRY_MS = 4000;
const LOAD_RETRY_MS = 5000;
/** Conflicts answered in a row at once; after that the next attempt waits like a retry. */
const IMMEDIATE_BUMPS = 3;

interface Entry {
  categories: Category[];
  /** The server revision the categories are based on. */
  revision: number;
  /** The server's categories at `revision`: what local edits are relative to; null when unknown. */
  base: Category[] | null;
  ready: boolean;
  dirty: boolean;
  saving: boolean;
  bumps: number;
  /** A save whose answer never came: the server may hold it already. */
  unconfirmed: ServerCopy | null;
}

interface Slot {
  entry: Entry | null;
  queue: Promise<void>;
  saveTimer: ReturnType<typeof setTimeout> | null;
  retryLoadTimer: ReturnType<typeof setTimeout> | null;
  ensuring: Promise<void> | null;
  /** Revision of the last copy this process wrote. */
  lastWritten: number | null;
  /** Count of running sync tasks; the server is only talked to while one runs. */
  active: number;
  /** Changes when the sync stops, so that answers to earlier requests are dropped. */
  generation: number;
}

interface ServerCopy {
  revision: number;
  categories: Category[];
}

interface StoredCopy {
  revision: number;
  categories: Category[];
  pending: boolean;
}

const slots = new Map<string, Slot>();

function slotOf(restaurantId: string): Slot {
  let slot = slots.get(restaurantId);
  if (!slot) {
    slot = {
      entry: null,
      queue: Promise.resolve(),
      saveTimer: null,
      retryLoadTimer: null,
      ensuring: null,
      lastWritten: null,
      active: 0,
      generation: 0,
    };
    slots.set(restaurantId, slot);
  }
  return slot;
}

// ---- local copies ----------------------------------------------------------

export function pendingKey(restaurantId: string): string {
  return restaurantKey(RESTAURANT_KEYS.catalog, restaurantId);
}

function lastKey(restaurantId: string): string {
  return restaurantKey(RESTAURANT_KEYS.catalogLast, restaurantId);
}

function readRevision(value: unknown): number {
  return typeof value === "number" && Number.isInteger(value) && value >= 0 ? value : 0;
}

// Parsing a large catalog on every read would be slow and would break snapshot
// identity for React, so each key's parse is kept until its text changes.
const parsed = new Map<string, { text: string; copy: StoredCopy | null }>();

function readCopy(key: string): StoredCopy | null {
  const text = readText(key);
  if (text === null) return null;
  const cached = parsed.get(key);
  if (cached && cached.text === text) return cached.copy;
  const raw = readJson(key);
  let copy: StoredCopy | null = null;
  if (Array.isArray(raw)) {
    copy = { revision: 0, categories: normalizeCategories(raw), pending: false };
  } else if (isRecord(raw)) {
    copy = { revision: readRevision(raw.revision), categories: normalizeCategories(raw.categories), pending: raw.pending === true };
  }
  parsed.set(key, { text, copy });
  return copy;
}

function readPending(restaurantId: string): StoredCopy | null {
  return readCopy(pendingKey(restaurantId));
}

function readLast(restaurantId: string): StoredCopy | null {
  return restaurantId ? readCopy(lastKey(restaurantId)) : null;
}

function writePending(restaurantId: string, entry: Entry): void {
  writeJson(pendingKey(restaurantId), { revision: entry.revision, categories: entry.categories, pending: true });
}

function writeLast(restaurantId: string, slot: Slot, categories: Category[], revision: number): void {
  if (categories.length === 0 || slot.lastWritten === revision) return;
  if (writeJson(lastKey(restaurantId), { revision, categories })) slot.lastWritten = revision;
}

/** The base of a stored copy's edits: the last copy at the same revision; nothing at revision 0. */
function storedBase(copy: StoredCopy, last: StoredCopy | null): Category[] | null {
  if (copy.revision === 0) return [];
  return last && last.revision === copy.revision ? last.categories : null;
}

// ---- reading and notification ----------------------------------------------

function notify(restaurantId: string): void {
  emitWindowEvent(WINDOW_EVENTS.catalog, restaurantId);
}

const EMPTY: Category[] = [];

function nonEmpty(copy: StoredCopy | null): Category[] | null {
  return copy && copy.categories.length > 0 ? copy.categories : null;
}

/** The categories in use: in memory, else the pending copy's, else the last copy's, else none. */
export function getCatalog(restaurantId: string): Category[] {
  const entry = slots.get(restaurantId)?.entry;
  if (entry) return entry.categories;
  return nonEmpty(readPending(restaurantId)) ?? nonEmpty(readLast(restaurantId)) ?? EMPTY;
}

/** Calls back on every change notification for the restaurant, including changes made in other windows. */
export function subscribeCatalog(restaurantId: string, callback: () => void): () => void {
  const onChange = (event: Event) => {
    const detail = (event as CustomEvent<unknown>).detail;
    if (detail === undefined || detail === null || detail === restaurantId) callback();
  };
  const onStorage = (event: StorageEvent) => {
    if (event.key !== pendingKey(restaurantId)) return;
    if (!followed.has(event)) {
      followed.add(event);
      followOtherWindow(restaurantId);
    }
    callback();
  };
  window.addEventListener(WINDOW_EVENTS.catalog, onChange);
  window.addEventListener("storage", onStorage);
  return () => {
    window.removeEventListener(WINDOW_EVENTS.catalog, onChange);
    window.removeEventListener("storage", onStorage);
  };
}

/** Storage events already followed: every subscriber sees the same event. */
const followed = new WeakSet<Event>();

/**
 * Another window of the program changed the pending copy. A clean entry shows
 * its edits; that window sends them, so they become the base of this window's
 * own later edits (a conflict must not apply them a second time). Once that
 * window's save lands and the copy is removed, a load brings the new revision.
 */
function followOtherWindow(restaurantId: string): void {
  const slot = slots.get(restaurantId);
  const entry = slot?.entry;
  if (!slot || !entry || entry.dirty || entry.saving) return;
  const pending = readPending(restaurantId);
  if (pending?.pending && !sameCatalog(pending.categories, entry.categories)) {
    entry.categories = pending.categories;
    entry.base = pending.categories;
  } else if (!pending && slot.active > 0) {
    void refreshCatalog(restaurantId);
  }
}

// ---- server calls ----------------------------------------------------------

async function fetchCatalog(): Promise<ServerCopy | null> {
  try {
    const answer = await apiRequest(CATALOG_PATH);
    if (answer.status !== 200) return null;
    const body = answerJson(answer);
    if (!isRecord(body)) return null;
    const { revision } = body;
    if (typeof revision !== "number" || !Number.isInteger(revision) || revision < 0) return null;
    return { revision, categories: normalizeCategories(body.categories) };
  } catch {
    return null;
  }
}

type SaveAnswer =
  | { kind: "saved"; revision: number }
  | { kind: "conflict"; revision: number; categories: Category[] }
  | { kind: "rejected" }
  | { kind: "retry" };

function isRevision(value: unknown): value is number {
  return typeof value === "number" && Number.isInteger(value) && value >= 0;
}

async function putCatalog(revision: number, categories: Category[]): Promise<SaveAnswer> {
  try {
    const answer = await apiRequest(CATALOG_PATH, { method: "PUT", ...jsonBody({ revision, categories }) });
    const body = answerJson(answer);
    if (answer.ok) {
      return isRecord(body) && isRevision(body.revision) ? { kind: "saved", revision: body.revision } : { kind: "retry" };
    }
    if (answer.status === 409) {
      if (isRecord(body) && isRevision(body.revision) && Array.isArray(body.categories)) {
        return { kind: "conflict", revision: body.revision, categories: normalizeCategories(body.categories) };
      }
      return { kind: "retry" };
    }
    if (answer.status === 429 || answer.status >= 500) return { kind: "retry" };
    return { kind: "rejected" };
  } catch {
    return { kind: "retry" };
  }
}

// ---- serial queue, loads and saves -----------------------------------------

function enqueue(slot: Slot, task: () => Promise<void>): Promise<void> {
  const run = slot.queue.then(task).catch(() => undefined);
  slot.queue = run;
  return run;
}

function scheduleSave(restaurantId: string, delayMs: number): void {
  const slot = slotOf(restaurantId);
  if (slot.saveTimer !== null) clearTimeout(slot.saveTimer);
  slot.saveTimer = null;
  if (slot.active === 0) return; // sent when the sync runs again
  if (delayMs <= 0) {
    void enqueue(slot, () => sendSave(restaurantId));
    return;
  }
  slot.saveTimer = setTimeout(() => {
    slot.saveTimer = null;
    void enqueue(slot, () => sendSave(restaurantId));
  }, delayMs);
}

function scheduleRetryLoad(restaurantId: string): void {
  const slot = slotOf(restaurantId);
  if (slot.retryLoadTimer !== null || slot.active === 0) return;
  slot.retryLoadTimer = setTimeout(() => {
    slot.retryLoadTimer = null;
    void refreshCatalog(restaurantId);
  }, LOAD_RETRY_MS);
}

/** An entry built from the local copies alone. */
function entryFromStorage(restaurantId: string, ready: boolean): Entry {
  const pending = readPending(restaurantId);
  const last = readLast(restaurantId);
  if (pending && pending.categories.length > 0) {
    return {
      categories: pending.categories,
      revision: pending.revision,
      base: storedBase(pending, last),
      ready,
      dirty: pending.pending || pending.revision === 0,
      saving: false,
      bumps: 0,
      unconfirmed: null,
    };
  }
  const categories = last?.categories ?? [];
  return {
    categories,
    revision: last?.revision ?? 0,
    base: last ? categories : [],
    ready,
    dirty: false,
    saving: false,
    bumps: 0,
    unconfirmed: null,
  };
}

/**
 * Local edits to push after a load, or null: a pending copy at the server's
 * revision; a never-synchronised catalog when the server has none; or a
 * pending copy from an older revision, rebased onto the server's catalog.
 */
function pendingToPush(pending: StoredCopy | null, base: Category[] | null, server: ServerCopy): Category[] | null {
  if (!pending || pending.categories.length === 0) return null;
  if (pending.pending && pending.revision === server.revision) return pending.categories;
  const serverEmpty = server.revision === 0 && server.categories.length === 0;
  if (serverEmpty && !pending.pending) return pending.categories;
  if (!pending.pending || base === null) return null;
  const rebased = rebaseCatalog(base, pending.categories, server.categories);
  return sameCatalog(rebased, server.categories) ? null : rebased;
}

async function runLoad(restaurantId: string): Promise<void> {
  const slot = slotOf(restaurantId);
  if (slot.active === 0) return;
  const generation = slot.generation;
  const server = await fetchCatalog();
  if (slot.generation !== generation || slot.active === 0) return; // the sync stopped meanwhile

  let entry = slot.entry;
  if (server === null) {
    if (entry) {
      if (!entry.ready) {
        entry.ready = true;
        notify(restaurantId);
      }
    } else {
      entry = slot.entry = entryFromStorage(restaurantId, true);
      notify(restaurantId);
    }
    scheduleRetryLoad(restaurantId);
    if (entry.dirty) scheduleSave(restaurantId, 0);
    return;
  }

  // A save in flight decides for itself; its sent copy's base must stay.
  if (entry?.saving) return;
  const pending = readPending(restaurantId);
  const pendingBase = pending ? storedBase(pending, readLast(restaurantId)) : null;
  writeLast(restaurantId, slot, server.categories, server.revision);

  if (entry && entry.dirty) {
    entry.ready = true;
    const serverEmpty = server.revision === 0 && server.categories.length === 0;
    if (server.revision === entry.revision || serverEmpty) {
      entry.revision = server.revision;
      entry.base = server.categories;
      writePending(restaurantId, entry);
      scheduleSave(restaurantId, 0);
      return;
    }
    // The server moved on: carry the local edits over instead of dropping them.
    const base = baseOfEdits(entry, server);
    const next = base ? rebaseCatalog(base, entry.categories, server.categories) : server.categories;
    entry.unconfirmed = null;
    entry.revision = server.revision;
    entry.base = server.categories;
    entry.bumps = 0;
    if (sameCatalog(next, server.categories)) {
      entry.categories = server.categories;
      entry.dirty = false;
      removeKey(pendingKey(restaurantId));
    } else {
      entry.categories = next;
      writePending(restaurantId, entry);
      scheduleSave(restaurantId, 0);
    }
    notify(restaurantId);
    return;
  }

  const push = pendingToPush(pending, pendingBase, server);
  if (!entry) {
    entry = slot.entry = {
      categories: push ?? server.categories,
      revision: server.revision,
      base: server.categories,
      ready: true,
      dirty: push !== null,
      saving: false,
      bumps: 0,
      unconfirmed: null,
    };
    notify(restaurantId);
    if (push) {
      writePending(restaurantId, entry);
      scheduleSave(restaurantId, 0);
    } else {
      removeKey(pendingKey(restaurantId));
    }
    return;
  }

  entry.ready = true;
  entry.base = server.categories;
  if (push) {
    entry.categories = push;
    entry.revision = server.revision;
    entry.dirty = true;
    notify(restaurantId);
    writePending(restaurantId, entry);
    scheduleSave(restaurantId, 0);
    return;
  }
  entry.bumps = 0;
  const changed = entry.revision !== server.revision || !sameCatalog(entry.categories, server.categories);
  entry.revision = server.revision;
  removeKey(pendingKey(restaurantId));
  if (changed) {
    entry.categories = server.categories;
    notify(restaurantId);
  }
}

/**
 * What the local edits are relative to when the server holds `server`: after a
 * save whose answer was lost, a server copy one revision on that equals what
 * was sent is that save, so its changes must not be applied a second time.
 */
function baseOfEdits(entry: Entry, server: ServerCopy): Category[] | null {
  const sent = entry.unconfirmed;
  if (sent && server.revision === sent.revision + 1 && sameCatalog(server.categories, sent.categories)) {
    return sent.categories;
  }
  return entry.base;
}

async function sendSave(restaurantId: string): Promise<void> {
  const slot = slotOf(restaurantId);
  const entry = slot.entry;
  if (!entry || !entry.ready || !entry.dirty || entry.saving || slot.active === 0) return;
  const generation = slot.generation;

  entry.saving = true;
  entry.dirty = false;
  const sent = entry.categories;
  const sentRevision = entry.revision;
  writePending(restaurantId, entry);

  const answer = await putCatalog(sentRevision, sent);
  entry.saving = false;
  if (slot.generation !== generation) {
    entry.dirty = true; // sent again, or rebased, once the sync runs again
    if (answer.kind !== "conflict") entry.unconfirmed = { revision: sentRevision, categories: sent };
    return;
  }

  let nextDelay = 0;
  switch (answer.kind) {
    case "saved":
      entry.unconfirmed = null;
      entry.revision = answer.revision;
      entry.base = sent;
      entry.bumps = 0;
      writeLast(restaurantId, slot, sent, answer.revision);
      if (entry.dirty) writePending(restaurantId, entry);
      else removeKey(pendingKey(restaurantId));
      break;
    case "conflict": {
      const server = answer.categories;
      writeLast(restaurantId, slot, server, answer.revision);
      const next = rebaseCatalog(baseOfEdits(entry, answer), entry.categories, server);
      entry.unconfirmed = null;
      const before = entry.categories;
      entry.revision = answer.revision;
      entry.base = server;
      if (sameCatalog(next, server)) {
        entry.categories = server;
        entry.dirty = false;
        entry.bumps = 0;
        removeKey(pendingKey(restaurantId));
      } else {
        entry.categories = next;
        entry.dirty = true;
        entry.bumps += 1;
        nextDelay = entry.bumps <= IMMEDIATE_BUMPS ? 0 : SAVE_RETRY_MS;
        writePending(restaurantId, entry);
      }
      if (!sameCatalog(before, entry.categories)) notify(restaurantId);
      break;
    }
    case "rejected":
      // Kept as the pending copy; a later load at the same revision offers it again.
      break;
    case "retry":
      entry.unconfirmed = { revision: sentRevision, categories: sent };
      entry.dirty = true;
      nextDelay = SAVE_RETRY_MS;
      break;
  }
  if (entry.dirty) scheduleSave(restaurantId, nextDelay);
}

// ---- operations --------------------------------------------------------------

/** Loads once: nothing when the entry is ready or there is no restaurant; concurrent calls share one load. */
export function ensureCatalog(restaurantId: string): Promise<void> {
  if (!restaurantId) return Promise.resolve();
  const slot = slotOf(restaurantId);
  if (slot.entry?.ready) return Promise.resolve();
  if (!slot.ensuring) {
    slot.ensuring = enqueue(slot, () => runLoad(restaurantId)).finally(() => {
      slot.ensuring = null;
    });
  }
  return slot.ensuring;
}

/** Queues a load from the server. */
export function refreshCatalog(restaurantId: string): Promise<void> {
  if (!restaurantId) return Promise.resolve();
  const slot = slotOf(restaurantId);
  return enqueue(slot, () => runLoad(restaurantId));
}

/** Replaces the whole catalog locally and schedules a save (one request per burst of edits). */
export function saveCatalog(restaurantId: string, categories: readonly Category[]): void {
  const next = normalizeCategories(mergePictures(categories, getCatalog(restaurantId)));
  if (!restaurantId) {
    writeJson(pendingKey(""), next);
    notify(restaurantId);
    return;
  }
  const slot = slotOf(restaurantId);
  const entry = (slot.entry ??= entryFromStorage(restaurantId, false));
  entry.categories = next;
  entry.dirty = true;
  writePending(restaurantId, entry);
  notify(restaurantId);
  if (entry.ready) scheduleSave(restaurantId, SAVE_DEBOUNCE_MS);
}

/** Applies count-stock deltas and saves: "short" (and no change) when a count would fall below 0. */
export function applyCountStock(restaurantId: string, deltas: readonly StockDelta[]): CountStockResult {
  const { result, categories } = applyCountStockTo(getCatalog(restaurantId), deltas);
  if (categories) saveCatalog(restaurantId, categories);
  return result;
}

/**
 * Lets the store talk to the server for this restaurant until the returned
 * stop is called (the shells run it while the restaurant is selected).
 * Answers arriving after the stop are dropped.
 */
export function activateCatalog(restaurantId: string): () => void {
  const slot = slotOf(restaurantId);
  slot.active += 1;
  if (slot.entry?.ready && slot.entry.dirty) scheduleSave(restaurantId, 0);
  let stopped = false;
  return () => {
    if (stopped) return;
    stopped = true;
    slot.active -= 1;
    if (slot.active > 0) return;
    slot.generation += 1;
    if (slot.saveTimer !== null) clearTimeout(slot.saveTimer);
    if (slot.retryLoadTimer !== null) clearTimeout(slot.retryLoadTimer);
    slot.saveTimer = null;
    slot.retryLoadTimer = null;
  };
}

/** Test support: forgets every entry and timer of this process. */
export function resetCatalogStoreForTests(): void {
  for (const slot of slots.values()) {
    if (slot.saveTimer !== null) clearTimeout(slot.saveTimer);
    if (slot.retryLoadTimer !== null) clearTimeout(slot.retryLoadTimer);
  }
  slots.clear();
  parsed.clear();
}
