// The fixed list of payment methods (the id is what the server stores), the
// names delivery platforms send, the three sales channels and which methods
// each channel offers on this computer.

import { emitWindowEvent, readJson, restaurantKey, RESTAURANT_KEYS, WINDOW_EVENTS, writeJson } from "../core/storage";

export type PaymentIconKind = "cash" | "card" | "mixed" | "account" | "other";

export interface PaymentMethod {
  id: number;
  name: string;
  icon: PaymentIconKind;
}

export const CASH_METHOD_ID = 4;
export const CARD_METHOD_ID = 5;
export const ONLINE_METHOD_ID = 6;
export const MIXED_METHOD_ID = 32;
export const ACCOUNT_METHOD_ID = 33;

const NAMES: ReadonlyArray<readonly [number, string]> = [
  [4, "Nakit"],
  [5, "Kredi Kartı"],
  [6, "Online"],
  [7, "Ticket"],
  [8, "Ticket Online"],
  [9, "Multinet"],
  [10, "Multinet Online"],
  [11, "Sodexo"],
  [12, "Sodexo Online"],
  [13, "SetCard"],
  [14, "SetCard Online"],
  [15, "Metropol"],
  [16, "TokenFlex"],
  [17, "Paye"],
  [18, "CIO"],
  [19, "Pluxee"],
  [20, "Pluxee Online"],
  [21, "IWallet"],
  [22, "Winwin POS"],
  [23, "Cüzdan"],
  [24, "Yemekmatik"],
  [25, "Iyzico Online"],
  [26, "Multinet QR Kod"],
  [27, "Ticket QR Kod"],
  [28, "SetCard QR Kod"],
  [29, "Metropol QR Kod"],
  [30, "Paye QR Kod"],
  [31, "TokenFlex QR Kod"],
  [32, "Karma"],
  [33, "Cari Hesap"],
];

function iconOf(id: number): PaymentIconKind {
  if (id === CASH_METHOD_ID) return "cash";
  if (id === CARD_METHOD_ID) return "card";
  if (id === MIXED_METHOD_ID) return "mixed";
  if (id === ACCOUNT_METHOD_ID) return "account";
  return "other";
}

/** Every method in display order. */
export const PAYMENT_METHODS: readonly PaymentMethod[] = NAMES.map(([id, name]) => ({ id, name, icon: iconOf(id) }));

const BY_ID = new Map(PAYMENT_METHODS.map((m) => [m.id, m]));
const BY_NAME = new Map(PAYMENT_METHODS.map((m) => [m.name, m.id]));

// Names the platforms use for paying at the door.
const PLATFORM_NAMES: Readonly<Record<string, number>> = {
  "Kapıda Nakit": CASH_METHOD_ID,
  "Kapıda Kart": CARD_METHOD_ID,
};

export function paymentMethodById(id: unknown): PaymentMethod | null {
  return typeof id === "number" ? BY_ID.get(id) ?? null : null;
}

/** Id for a payment name as platforms write it; exact spelling only. */
export function paymentMethodIdByName(name: string): number | null {
  return PLATFORM_NAMES[name] ?? BY_NAME.get(name) ?? null;
}

export type SalesChannel = "table" | "quick" | "package";

export interface SalesChannelInfo {
  id: SalesChannel;
  title: string;
  defaults: readonly number[];
}

export const SALES_CHANNELS: readonly SalesChannelInfo[] = [
  { id: "table", title: "Masa Hesabı", defaults: [4, 5, 33] },
  { id: "quick", title: "Hızlı Satış", defaults: [4, 5, 33] },
  { id: "package", title: "Paket Servis", defaults: [4, 5, 6, 33] },
];

export type EnabledMethodIds = Record<SalesChannel, number[]>;

/** Known ids of a stored list in stored order without repeats; anything unusable gives the channel's default. */
export function normalizeEnabledMethodIds(value: unknown): EnabledMethodIds {
  const source = typeof value === "object" && value !== null && !Array.isArray(value) ? (value as Record<string, unknown>) : {};
  const result = {} as EnabledMethodIds;
  for (const channel of SALES_CHANNELS) {
    const raw = source[channel.id];
    const ids: number[] = [];
    if (Array.isArray(raw)) {
      for (const id of raw) if (BY_ID.has(id as number) && !ids.includes(id as number)) ids.push(id as number);
    }
    result[channel.id] = ids.length > 0 ? ids : [...channel.defaults];
  }
  return result;
}

/** The enabled methods of one channel in the fixed display order. */
export function methodsInDisplayOrder(ids: readonly number[]): PaymentMethod[] {
  return PAYMENT_METHODS.filter((m) => ids.includes(m.id));
}

export type ToggleResult = { ok: true; ids: EnabledMethodIds } | { ok: false; message: string };

/** Switches one method of one channel; the last enabled method of a channel stays on. */
export function toggleMethod(current: EnabledMethodIds, channel: SalesChannel, id: number): ToggleResult {
  const list = current[channel];
  if (list.includes(id)) {
    if (list.length <= 1) {
      const title = SALES_CHANNELS.find((c) => c.id === channel)!.title;
      return { ok: false, message: `${title} için en az bir ödeme türü aktif kalmalı.` };
    }
    return { ok: true, ids: { ...current, [channel]: list.filter((x) => x !== id) } };
  }
  return { ok: true, ids: { ...current, [channel]: [...list, id] } };
}

/** The per-channel choice stored on this computer for a restaurant ("local" without one). */
export function readEnabledMethodIds(restaurantId: string | null | undefined): EnabledMethodIds {
  return normalizeEnabledMethodIds(readJson(restaurantKey(RESTAURANT_KEYS.paymentSettings, restaurantId)));
}

/** The methods a payment screen of the channel offers, in display order. */
export function enabledMethods(restaurantId: string | null | undefined, channel: SalesChannel): PaymentMethod[] {
  return methodsInDisplayOrder(readEnabledMethodIds(restaurantId)[channel]);
}

/** Stores the choice and tells the payment screens to read it again. */
export function saveEnabledMethods(restaurantId: string | null | undefined, ids: EnabledMethodIds): void {
  writeJson(restaurantKey(RESTAURANT_KEYS.paymentSettings, restaurantId), ids);
  emitWindowEvent(WINDOW_EVENTS.settingsChanged);
}
