import "./pinTimezone";
import { afterEach, describe, expect, it } from "vitest";
import { routeFetch } from "../core/testing/fakeFetch";
import { periodBounds } from "./period";
import { scopeTasks } from "../core/backgroundTasks";
import { installFeatures } from "../app/features";
import { cacheKey, clearReportCaches, createReportCache, KEPT_PERIODS, reportCacheTask, salesCache } from "./reportCache";
import { createReportData, salesReportData, type ReportData } from "./reportData";
import { RAW_SALES } from "./fixtures";

/** A list fetcher whose answers the test hands out by hand, in any order. */
function handFetcher() {
  const pending: Array<{ from: Date; to: Date; answer(v: string[]): void; fail(e: Error): void }> = [];
  const fetchList = (from: Date, to: Date) =>
    new Promise<string[]>((answer, fail) => pending.push({ from, to, answer, fail }));
  return { pending, fetchList };
}

const SALES = "GET /auth/business/reports/sales";
const settle = () => new Promise((done) => setTimeout(done, 0));
const MONTH = { from: "2026-03-01T00:00", to: "2026-03-14T23:59" };
const DAY = { from: "2026-03-14T00:00", to: "2026-03-14T23:59" };
const stores: Array<ReportData<unknown>> = [];
const track = <T,>(store: ReportData<T>) => (stores.push(store as ReportData<unknown>), store);

afterEach(() => {
  stores.splice(0).forEach((s) => s.dispose());
  clearReportCaches();
});

describe("report data", () => {
  it("shares one request among loads of the same period", async () => {
    const calls = routeFetch({ "GET /auth/business/reports/sales": { status: 200, body: { sales: RAW_SALES } } });
    const a = track(salesReportData("r1"));
    const b = track(salesReportData("r1"));
    await settle();
    expect(calls.filter((c) => c.route === "GET /auth/business/reports/sales")).toHaveLength(1);
    expect(a.getSnapshot().data).toHaveLength(RAW_SALES.length);
    expect(b.getSnapshot().data).toBe(a.getSnapshot().data);
  });

  it("forgets the loaded lists when the session's scope ends", async () => {
    installFeatures();
    expect(scopeTasks).toContain(reportCacheTask);
    routeFetch({ [SALES]: { status: 200, body: { sales: RAW_SALES } } });
    const bounds = periodBounds(DAY)!;
    const stop = reportCacheTask.start({ restaurantId: "r1", branchId: null });
    await salesCache.load("r1", bounds.from, bounds.to);
    expect(salesCache.peek(cacheKey("r1", bounds.from, bounds.to))).toHaveLength(RAW_SALES.length);
    stop();
    expect(salesCache.peek(cacheKey("r1", bounds.from, bounds.to))).toBeUndefined();
  });

  it("asks for the whole end minute in UTC", async () => {
    const urls: string[] = [];
    routeFetch({
      "GET /auth/business/reports/sales": () => ({ status: 200, body: { sales: [] } }),
    });
    const spy = globalThis.fetch as unknown as { mock: { calls: Array<[string]> } };
    const store = track(salesReportData("r1"));
    store.changeRange(DAY.from, DAY.to);
    await settle();
    urls.push(...spy.mock.calls.map(([url]) => decodeURIComponent(new URL(url).search)));
    expect(urls).toContain("?from=2026-03-13T21:00:00.000Z&to=2026-03-14T20:59:59.999Z");
  });

  it("keeps the most recent periods only and forgets them all on clear", async () => {
    const hand = handFetcher();
    const cache = createReportCache(hand.fetchList);
    const days = Array.from({ length: KEPT_PERIODS + 1 }, (_, i) => periodBounds({ from: `2026-03-0${i + 1}T00:00`, to: `2026-03-0${i + 1}T23:59` })!);
    for (const d of days) {
      const loading = cache.load("r1", d.from, d.to);
      hand.pending.at(-1)!.answer([d.from.toISOString()]);
      await loading;
    }
    const kept = days.map((d) => cache.peek(cacheKey("r1", d.from, d.to)) !== undefined);
    expect(kept).toEqual([false, ...Array(KEPT_PERIODS).fill(true)]);
    const late = cache.load("r1", days[0].from, days[0].to);
    cache.clear();
    hand.pending.at(-1)!.answer(["geç"]);
    await late;
    expect(days.some((d) => cache.peek(cacheKey("r1", d.from, d.to)) !== undefined)).toBe(false);
  });

  it("drops an answer whose period is no longer current, and shows nothing of another period meanwhile", async () => {
    const hand = handFetcher();
    const store = track(createReportData(createReportCache(hand.fetchList), "r1", "Yüklenemedi."));
    store.changeRange(DAY.from, DAY.to);
    const [, dayRequest] = hand.pending;
    dayRequest.answer(["gün"]);
    await settle();
    store.changeRange(MONTH.from, MONTH.to);
    store.changeRange(DAY.from, DAY.to); // back before the month answered: cached day at once
    expect(store.getSnapshot().data).toEqual(["gün"]);
    hand.pending[2].answer(["ay"]);
    await settle();
    expect(store.getSnapshot().data).toEqual(["gün"]);
    store.changeRange(MONTH.from, MONTH.to);
    expect(store.getSnapshot().data).toEqual(["ay"]); // kept by the cache all the same
    store.changeRange("2026-02-01T00:00", "2026-02-28T23:59");
    expect(store.getSnapshot()).toMatchObject({ data: null, loading: true });
  });

  it("shows the failure without data and sends a new request on retry", async () => {
    const hand = handFetcher();
    const store = track(createReportData(createReportCache(hand.fetchList), "r1", "Satışlar yüklenemedi."));
    hand.pending[0].fail(new Error(""));
    await settle();
    expect(store.getSnapshot()).toMatchObject({ data: null, failure: "Satışlar yüklenemedi.", loading: false });
    store.reload();
    expect(hand.pending).toHaveLength(2);
    hand.pending[1].answer(["tamam"]);
    await settle();
    expect(store.getSnapshot()).toMatchObject({ data: ["tamam"], failure: null });
    store.reload();
    hand.pending[2].fail(new Error("Sunucuya ulaşılamadı."));
    await settle();
    expect(store.getSnapshot()).toMatchObject({ data: ["tamam"], failure: "Sunucuya ulaşılamadı." });
  });

  it("does nothing for the same pair and nothing after it is gone", async () => {
    const hand = handFetcher();
    const store = createReportData(createReportCache(hand.fetchList), "r1", "x");
    const { from, to } = store.getSnapshot();
    store.changeRange(from, to);
    expect(hand.pending).toHaveLength(1);
    let told = 0;
    store.subscribe(() => told++);
    store.dispose();
    hand.pending[0].answer(["geç"]);
    await settle();
    expect(told).toBe(0);
  });
});
