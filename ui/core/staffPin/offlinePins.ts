// PINs verified online on this device, remembered as salted PBKDF2 hashes so a
// terminal keeps unlocking without the internet, plus the wrong-PIN guard.
// Every read-change-write of the store happens in one synchronous step after the
// hashing is done, so concurrent checks never overwrite each other's guard.
import { isRecord, readJson, RESTAURANT_KEYS, restaurantKey, writeJson } from "../storage";
import { normaliseOperator, type StaffOperator } from "./operator";

export const ENTRY_VALIDITY_MS = 30 * 24 * 60 * 60 * 1000;
export const MAX_FAILURES = 5;
export const LOCKOUT_MS = 5 * 60 * 1000;
export const PBKDF2_ITERATIONS = 100_000;

export interface PinEntry {
  salt: string;
  hash: string;
  operator: StaffOperator;
  savedAt: number;
}

export interface PinGuard {
  failures: number;
  lockedUntil: number;
}

export interface PinStore {
  entries: PinEntry[];
  guard: PinGuard;
}

export type OfflineResult =
  | { kind: "ok"; operator: StaffOperator }
  | { kind: "locked"; remainingMs: number }
  | { kind: "wrong" }
  | { kind: "none" };

/** What the store depends on; tests replace the clock and lower the iterations. */
export interface PinStoreDeps {
  now: () => number;
  iterations: number;
  crypto: Crypto | null;
}

export const defaultDeps: PinStoreDeps = {
  now: () => Date.now(),
  iterations: PBKDF2_ITERATIONS,
  crypto: typeof globalThis.crypto?.subtle === "object" ? globalThis.crypto : null,
};

function storeKey(restaurantId: string): string {
  return restaurantKey(RESTAURANT_KEYS.offlinePins, restaurantId);
}

function normaliseEntry(value: unknown): PinEntry | null {
  if (!isRecord(value)) return null;
  const { salt, hash, savedAt } = value;
  if (typeof salt !== "string" || typeof hash !== "string") return null;
  if (typeof savedAt !== "number" || !Number.isFinite(savedAt)) return null;
  const operator = normaliseOperator(value.operator);
  if (!operator) return null;
  return { salt, hash, operator, savedAt };
}

function normaliseGuard(value: unknown): PinGuard {
  if (!isRecord(value)) return { failures: 0, lockedUntil: 0 };
  const failures = typeof value.failures === "number" && Number.isInteger(value.failures) && value.failures > 0 ? value.failures : 0;
  const lockedUntil = typeof value.lockedUntil === "number" && Number.isFinite(value.lockedUntil) && value.lockedUntil > 0 ? value.lockedUntil : 0;
  return { failures, lockedUntil };
}

export function readPinStore(restaurantId: string): PinStore {
  const raw = readJson(storeKey(restaurantId));
  if (!isRecord(raw)) return { entries: [], guard: { failures: 0, lockedUntil: 0 } };
  const list = Array.isArray(raw.entries) ? raw.entries : [];
  const entries = list.map(normaliseEntry).filter((e): e is PinEntry => e !== null);
  return { entries, guard: normaliseGuard(raw.guard) };
}

function writePinStore(restaurantId: string, store: PinStore): void {
  writeJson(storeKey(restaurantId), store);
}

function toBase64(bytes: Uint8Array): string {
  let text = "";
  for (const b of bytes) text += String.fromCharCode(b);
  return btoa(text);
}

function fromBase64(text: string): Uint8Array<ArrayBuffer> {
  const raw = atob(text);
  const bytes = new Uint8Array(raw.length);
  for (let i = 0; i < raw.length; i++) bytes[i] = raw.charCodeAt(i);
  return bytes;
}

async function pinHash(deps: PinStoreDeps, crypto: Crypto, pin: string, salt: Uint8Array<ArrayBuffer>): Promise<string> {
  const key = await crypto.subtle.importKey("raw", new TextEncoder().encode(pin), "PBKDF2", false, ["deriveBits"]);
  const bits = await crypto.subtle.deriveBits({ name: "PBKDF2", hash: "SHA-256", salt, iterations: deps.iterations }, key, 256);
  return toBase64(new Uint8Array(bits));
}

function fresh(entry: PinEntry, now: number): boolean {
  return now - entry.savedAt < ENTRY_VALIDITY_MS;
}

/** Valid entries, newest first: a PIN that moved to someone else matches its newest owner. */
function candidates(store: PinStore, now: number): PinEntry[] {
  return store.entries.filter((e) => fresh(e, now)).sort((a, b) => b.savedAt - a.savedAt);
}

function sameEntry(a: PinEntry, b: PinEntry): boolean {
  return a.salt === b.salt && a.hash === b.hash;
}

/** Remembers a PIN the server just accepted; failures are dropped silently. */
export async function rememberPin(
  restaurantId: string | null,
  pin: string,
  operator: StaffOperator,
  deps: PinStoreDeps = defaultDeps,
): Promise<void> {
  const crypto = deps.crypto;
  if (!restaurantId || !crypto) return;
  try {
    const salt = crypto.getRandomValues(new Uint8Array(16));
    const hash = await pinHash(deps, crypto, pin, salt);
    // Entries the same PIN already matches belong to whoever held it before.
    const before = readPinStore(restaurantId);
    const stale: PinEntry[] = [];
    for (const entry of before.entries) {
      if ((await pinHash(deps, crypto, pin, fromBase64(entry.salt))) === entry.hash) stale.push(entry);
    }
    const now = deps.now();
    const store = readPinStore(restaurantId);
    const entries = store.entries.filter(
      (e) =>
        fresh(e, now) &&
        !(e.operator.name === operator.name && e.operator.roleName === operator.roleName) &&
        !stale.some((s) => sameEntry(s, e)),
    );
    entries.push({ salt: toBase64(salt), hash, operator, savedAt: now });
    writePinStore(restaurantId, { entries, guard: store.guard });
  } catch {
    // A PIN that cannot be remembered only means no offline unlock for it.
  }
}

function lockedResult(guard: PinGuard, now: number): OfflineResult | null {
  return guard.lockedUntil > now ? { kind: "locked", remainingMs: guard.lockedUntil - now } : null;
}

/** Checks a PIN against the remembered entries while the server cannot be reached. */
export async function verifyOffline(
  restaurantId: string | null,
  pin: string,
  deps: PinStoreDeps = defaultDeps,
): Promise<OfflineResult> {
  const crypto = deps.crypto;
  if (!restaurantId || !crypto) return { kind: "none" };
  const first = readPinStore(restaurantId);
  const early = lockedResult(first.guard, deps.now());
  if (early) return early;
  const list = candidates(first, deps.now());
  if (list.length === 0) return { kind: "none" };

  let match: PinEntry | null = null;
  try {
    for (const entry of list) {
      if ((await pinHash(deps, crypto, pin, fromBase64(entry.salt))) === entry.hash) {
        match = entry;
        break;
      }
    }
  } catch {
    return { kind: "none" };
  }

  // From here on: one synchronous read-change-write against the current store.
  const now = deps.now();
  const store = readPinStore(restaurantId);
  const locked = lockedResult(store.guard, now);
  if (locked) return locked;
  if (match) {
    writePinStore(restaurantId, { entries: store.entries, guard: { failures: 0, lockedUntil: 0 } });
    return { kind: "ok", operator: match.operator };
  }
  const lockoutEnded = store.guard.lockedUntil !== 0 && store.guard.lockedUntil <= now;
  const failures = lockoutEnded ? 1 : store.guard.failures + 1;
  const lockedUntil = failures >= MAX_FAILURES ? now + LOCKOUT_MS : 0;
  writePinStore(restaurantId, { entries: store.entries, guard: { failures, lockedUntil } });
  return lockedUntil > 0 ? { kind: "locked", remainingMs: LOCKOUT_MS } : { kind: "wrong" };
}
