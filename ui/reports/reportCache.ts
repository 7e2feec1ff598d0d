// Loaded report lists, per restaurant and period. Loads of one period share a
// request; finished lists are kept for the few most recent periods only (a busy
// month is tens of megabytes), and everything is forgotten on logout.
import type { ScopeTask } from "../core/backgroundTasks";
import { fetchPackagesForPeriod } from "../delivery/packageApi";
import type { PackageOrder } from "../delivery/packageOrder";
import { fetchSalesForPeriod, fetchSalesSummary } from "./reportsApi";
import type { SaleRecord } from "./saleRecord";
import type { SalesSummary } from "./summary";

export const KEPT_PERIODS = 6;

export interface ReportCache<T> {
  /** The finished list of a period, if kept. */
  peek(key: string): T | undefined;
  /** The list of a period: joins a request in flight, otherwise asks the server and keeps the answer. */
  load(restaurantId: string, from: Date, to: Date): Promise<T>;
  clear(): void;
}

export const cacheKey = (restaurantId: string, from: Date, to: Date): string =>
  `${restaurantId}|${from.toISOString()}|${to.toISOString()}`;

export function createReportCache<T>(fetchList: (from: Date, to: Date) => Promise<T>, limit = KEPT_PERIODS): ReportCache<T> {
  const done = new Map<string, T>();
  const inFlight = new Map<string, Promise<T>>();
  let generation = 0;

  const keep = (key: string, value: T) => {
    done.delete(key);
    done.set(key, value);
    while (done.size > limit) done.delete(done.keys().next().value as string);
  };

  return {
    peek(key) {
      const value = done.get(key);
      if (value !== undefined) keep(key, value);
      return value;
    },
    load(restaurantId, from, to) {
      const key = cacheKey(restaurantId, from, to);
      const running = inFlight.get(key);
      if (running) return running;
      const startedIn = generation;
      const request = fetchList(from, to).then(
        (value) => {
          if (startedIn === generation) {
            inFlight.delete(key);
            keep(key, value);
          }
          return value;
        },
        (error: unknown) => {
          if (startedIn === generation) inFlight.delete(key);
          throw error;
        },
      );
      inFlight.set(key, request);
      return request;
    },
    clear() {
      generation += 1;
      done.clear();
      inFlight.clear();
    },
  };
}

export const salesCache = createReportCache<SaleRecord[]>(fetchSalesForPeriod);
export const deliveryCache = createReportCache<PackageOrder[]>(fetchPackagesForPeriod);
export const summaryCache = createReportCache<SalesSummary>(fetchSalesSummary);

export function clearReportCaches(): void {
  salesCache.clear();
  deliveryCache.clear();
  summaryCache.clear();
}

/** Loaded lists belong to the session: forgotten when its scope ends (logout or another restaurant). */
export const reportCacheTask: ScopeTask = { where: "app", start: () => clearReportCaches };
