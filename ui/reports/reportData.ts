// The data of one report screen: the list of its current period from the
// shared cache, a failure text and a loading mark. An answer is shown only
// while its period is still the current one; a period without a kept list
// shows nothing (the loading view) rather than another period's figures.
import { useSyncExternalStore } from "react";
import type { PackageOrder } from "../delivery/packageOrder";
import { LIST_FAILED_TEXT } from "../delivery/packageApi";
import { cacheKey, deliveryCache, salesCache, summaryCache, type ReportCache } from "./reportCache";
import { periodBounds, presetPeriod } from "./period";
import { SALES_FAILED_TEXT } from "./reportsApi";
import type { SaleRecord } from "./saleRecord";
import type { SalesSummary } from "./summary";

export interface ReportDataState<T> {
  data: T | null;
  failure: string | null;
  loading: boolean;
  from: string;
  to: string;
}

export interface ReportData<T> {
  subscribe(listener: () => void): () => void;
  getSnapshot(): ReportDataState<T>;
  reload(): void;
  changeRange(from: string, to: string): void;
  dispose(): void;
}

export function createReportData<T>(cache: ReportCache<T>, restaurantId: string, failText: string): ReportData<T> {
  const today = presetPeriod("today");
  let state: ReportDataState<T> = { data: null, failure: null, loading: false, from: today.from, to: today.to };
  const listeners = new Set<() => void>();
  let disposed = false;
  let latest = 0;

  const set = (next: Partial<ReportDataState<T>>) => {
    state = { ...state, ...next };
    for (const listener of listeners) listener();
  };
  const currentKey = () => {
    const bounds = periodBounds(state);
    return bounds ? cacheKey(restaurantId, bounds.from, bounds.to) : "";
  };

  const reload = () => {
    const bounds = periodBounds(state);
    if (disposed || !bounds) return;
    const key = cacheKey(restaurantId, bounds.from, bounds.to);
    const token = ++latest;
    set({ loading: true });
    cache.load(restaurantId, bounds.from, bounds.to).then(
      (data) => {
        if (disposed || token !== latest || key !== currentKey()) return;
        set({ data, failure: null, loading: false });
      },
      (error: unknown) => {
        if (disposed || token !== latest || key !== currentKey()) return;
        const message = error instanceof Error && error.message ? error.message : failText;
        set({ failure: message, loading: false });
      },
    );
  };

  const adopt = () => {
    const key = currentKey();
    set({ data: key ? (cache.peek(key) ?? null) : null, failure: null });
    reload();
  };

  adopt();

  return {
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    getSnapshot: () => state,
    reload,
    changeRange(from, to) {
      if (from === state.from && to === state.to) return;
      state = { ...state, from, to };
      adopt();
    },
    dispose() {
      disposed = true;
      listeners.clear();
    },
  };
}

export const salesReportData = (restaurantId: string): ReportData<SaleRecord[]> =>
  createReportData(salesCache, restaurantId, SALES_FAILED_TEXT);

/** The overview's figures: a small answer, so "Genel Rapor" never waits for a month of records. */
export const summaryReportData = (restaurantId: string): ReportData<SalesSummary> =>
  createReportData(summaryCache, restaurantId, SALES_FAILED_TEXT);

export const deliveryReportData = (restaurantId: string): ReportData<PackageOrder[]> =>
  createReportData(deliveryCache, restaurantId, LIST_FAILED_TEXT);

/**
 * Starts today's overview figures and delivery orders without waiting, so the first
 * report opens from the cache; today's sales records follow once the figures are in.
 */
export function prefetchToday(restaurantId: string): void {
  const bounds = periodBounds(presetPeriod("today"));
  if (!bounds) return;
  summaryCache
    .load(restaurantId, bounds.from, bounds.to)
    .then(() => salesCache.load(restaurantId, bounds.from, bounds.to))
    .catch(() => undefined);
  deliveryCache.load(restaurantId, bounds.from, bounds.to).catch(() => undefined);
}

export function useReportData<T>(store: ReportData<T>): ReportDataState<T> {
  return useSyncExternalStore(store.subscribe, store.getSnapshot);
}
