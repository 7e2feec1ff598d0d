// The one place that knows every local storage key of the system and the
// tolerant read/write rules: a missing, unreadable or damaged value reads as
// "nothing" and the caller's default applies; a failing write is dropped.

/** Device-wide keys (no suffix). */
export const DEVICE_KEYS = {
  sessionCache: "velmor-pos-session-cache",
  pendingLogout: "velmor-pos-pending-logout",
  restaurantCode: "velmor-pos-restaurant-code",
  deviceId: "velmor-pos-device-id",
  deviceName: "velmor-pos-device-name",
  theme: "velmor-pos-theme",
  appearance: "velmor-pos-appearance",
  cashPrinter: "velmor-pos-cash-printer",
} as const;

/** Keys that end with ":" and a restaurant id ("local" before a restaurant is known). */
export const RESTAURANT_KEYS = {
  offlinePins: "velmor-pos-offline-pins",
  tableSync: "velmor-pos-table-sync",
  kitchenTickets: "velmor-pos-kitchen-tickets",
  legacyOrders: "velmor-pos-orders",
  legacyZones: "velmor-pos-zones",
  catalog: "velmor-pos-catalog",
  catalogLast: "velmor-pos-catalog-last",
  autoImages: "velmor-pos-auto-images",
  stockBook: "velmor-pos-stock-book",
  recipes: "velmor-pos-recipes",
  pendingStock: "velmor-pos-pending-stock",
  orderSettings: "velmor-pos-order-settings",
  paymentSettings: "velmor-pos-payment-settings",
  printers: "velmor-pos-printers",
  printed: "velmor-pos-printed",
  packages: "velmor-pos-packages",
  customerAccounts: "velmor-pos-customer-accounts",
  cariOutbox: "velmor-pos-cari-outbox",
  cariSeeded: "velmor-pos-cari-seeded",
  payroll: "velmor-pos-payroll",
  payrollOutbox: "velmor-pos-payroll-outbox",
  pendingPayments: "velmor-pos-pending-payments",
} as const;

/** Keys that end with ":" and a scope's text form (restaurant id ":" branch id). */
export const SCOPE_KEYS = {
  outbox: "velmor-pos-outbox",
} as const;

/** Sub-keys of the generic cache of last server answers ("velmor-pos-cache:" + sub-key). */
export const CACHE_KEYS = {
  cash: (restaurantId: string) => `cash:${restaurantId}`,
  cashBase: (scope: ScopeLike) => `cash-base:${scopeText(scope)}`,
  cashOfflineRules: (scope: ScopeLike) => `cash-offline-rules:${scopeText(scope)}`,
  courierDispatches: (restaurantId: string) => `courier-dispatches:${restaurantId}`,
  courierIntegrations: (restaurantId: string) => `courier-integrations:${restaurantId}`,
  courierOverview: (restaurantId: string) => `courier-overview:${restaurantId}`,
  stock: (restaurantId: string) => `stock:${restaurantId}`,
  supportTopics: (restaurantId: string) => `support-topics:${restaurantId}`,
  supportTickets: (restaurantId: string) => `support-tickets:${restaurantId}`,
  supportContact: (restaurantId: string) => `support-contact:${restaurantId}`,
} as const;

const CACHE_PREFIX = "velmor-pos-cache:";

/** Window events through which screens tell each other that stored data changed. */
export const WINDOW_EVENTS = {
  catalog: "velmor-pos-catalog",
  settingsChanged: "velmor-settings-changed",
  cariChanged: "velmor-cari-changed",
  payrollChanged: "velmor-payroll-changed",
  printError: "velmor-print-error",
} as const;

export interface ScopeLike {
  restaurantId: string;
  branchId: string | null;
}

/** Text form of a scope used inside keys: restaurant id, colon, branch id or nothing. */
export function scopeText(scope: ScopeLike): string {
  return `${scope.restaurantId}:${scope.branchId ?? ""}`;
}

export type RestaurantKey = (typeof RESTAURANT_KEYS)[keyof typeof RESTAURANT_KEYS];
export type ScopeKey = (typeof SCOPE_KEYS)[keyof typeof SCOPE_KEYS];

/** Full key of a per-restaurant value; a missing id stands as "local". */
export function restaurantKey(base: RestaurantKey, restaurantId: string | null | undefined): string {
  return `${base}:${restaurantId ? restaurantId : "local"}`;
}

/** Full key of a per-scope value. */
export function scopeKey(base: ScopeKey, scope: ScopeLike): string {
  return `${base}:${scopeText(scope)}`;
}

function store(): Storage | null {
  try {
    return typeof localStorage === "undefined" ? null : localStorage;
  } catch {
    return null;
  }
}

/** True when local storage can be written and read back. */
export function storageUsable(): boolean {
  const s = store();
  if (!s) return false;
  try {
    const probe = "velmor-pos-probe";
    s.setItem(probe, "1");
    s.removeItem(probe);
    return true;
  } catch {
    return false;
  }
}

/** Plain text value, or null when missing or unreadable. */
export function readText(key: string): string | null {
  try {
    return store()?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

/** Stores a plain text value; returns false when the store refused it. */
export function writeText(key: string, value: string): boolean {
  try {
    const s = store();
    if (!s) return false;
    s.setItem(key, value);
    return true;
  } catch {
    return false;
  }
}

export function removeKey(key: string): void {
  try {
    store()?.removeItem(key);
  } catch {
    /* ignored */
  }
}

/** Parsed JSON value, or undefined when missing or not JSON. Shape checks belong to the caller's normaliser. */
export function readJson(key: string): unknown {
  const text = readText(key);
  if (text === null) return undefined;
  try {
    return JSON.parse(text) as unknown;
  } catch {
    return undefined;
  }
}

/** Stores a value as JSON; returns false when it could not be stored. */
export function writeJson(key: string, value: unknown): boolean {
  let text: string;
  try {
    text = JSON.stringify(value);
  } catch {
    return false;
  }
  return writeText(key, text);
}

/** Last cached server answer under a sub-key of CACHE_KEYS, or undefined. */
export function readCache(subKey: string): unknown {
  return readJson(CACHE_PREFIX + subKey);
}

/** Caches a server answer under a sub-key; failures are ignored. */
export function writeCache(subKey: string, value: unknown): void {
  writeJson(CACHE_PREFIX + subKey, value);
}

/** Raises one of WINDOW_EVENTS on this page. */
export function emitWindowEvent(name: string, detail?: unknown): void {
  window.dispatchEvent(new CustomEvent(name, { detail }));
}

export function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

/** Trimmed text cut to `max` characters; non-strings give "". */
export function cleanText(value: unknown, max: number): string {
  return typeof value === "string" ? Array.from(value.trim()).slice(0, max).join("") : "";
}
