import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { enqueueOperation, flushOutbox, readOutbox, resetOutboxMemory, setCurrentScope } from "../core/outbox";
import { OnlineMonitor } from "../core/online";
import { CACHE_KEYS, readCache, writeCache } from "../core/storage";
import { routeFetch } from "../core/testing/fakeFetch";
import { cashBaseTask, collectPayment, loadCashSettings, loadCashState, openCash, recordCashMovement } from "./cashApi";
import { APPROVAL_TEXT } from "./offlineModel";

const scope = { restaurantId: "r1", branchId: "b1" };
const session = {
  id: "s1",
  openedByName: "Ayşe",
  openedAt: "2026-12-16T08:00:00.000Z",
  openingMinor: 25000,
  salesMinor: 0,
  refundsMinor: 0,
  inMinor: 5000,
  outMinor: 0,
  expectedMinor: 30000,
  movements: [],
};
const openState = { branchId: "b1", branchName: "Moda", operatorName: "Ayşe", session, rules: { registerActive: true, blockSaleWithoutCash: true } };

beforeEach(() => {
  localStorage.clear();
  resetOutboxMemory();
  setCurrentScope(scope);
  OnlineMonitor.setOnline(true);
});

afterEach(() => {
  vi.unstubAllGlobals();
  OnlineMonitor.setOnline(true);
  OnlineMonitor.dispose();
});

describe("cash state", () => {
  it("without the server and without a stored base passes the error on", async () => {
    routeFetch({ "GET /auth/business/cash": "fail" });
    await expect(loadCashState()).rejects.toThrow("Sunucuya ulaşılamadı.");
  });

  it("keeps the server's state as the base, shows its alerts, and projects queued work onto it offline", async () => {
    routeFetch({ "GET /auth/business/cash": { status: 200, body: { ...openState, alerts: ["Kasa 13 saattir açık."] } } });
    expect((await loadCashState()).alerts).toEqual(["Kasa 13 saattir açık."]);
    expect(readCache(CACHE_KEYS.cashBase(scope))).toEqual({ ...openState, session: { ...session }, rules: { ...openState.rules, requireDifferenceNote: true, requireMovementDescription: true } });

    routeFetch({}, "fail");
    const queued = await recordCashMovement("OUT", "40.00", "", "m1");
    expect(queued.queued).toBe(true);
    expect(queued.session?.expectedMinor).toBe(26000);
    const read = await loadCashState();
    expect([read.queued, read.session?.outMinor]).toEqual([true, 4000]);
  });

  it("refuses a cash-out above the stored approval rule only when the server surely did not get it", async () => {
    routeFetch({
      "GET /auth/business/cash": { status: 200, body: openState },
      "GET /auth/business/cash/settings": { status: 200, body: { optionalRules: { managerApprovalForCashOut: true, managerApprovalThreshold: "500" } } },
    });
    await loadCashState();
    await loadCashSettings();
    expect(readCache(CACHE_KEYS.cashOfflineRules(scope))).toEqual({ approval: true, threshold: "500" });
    routeFetch({}, "fail");
    await expect(recordCashMovement("OUT", "500", "", "m1")).rejects.toThrow(APPROVAL_TEXT);
    expect(readOutbox(scope).pending).toEqual([]);
    routeFetch({}, { status: 504 });
    await expect(recordCashMovement("OUT", "500", "", "m2")).resolves.toMatchObject({ queued: true });
    expect(readOutbox(scope).pending.map((e) => e.id)).toEqual(["m2"]);
  });

  it("refuses a second opening queued over a projected open session", async () => {
    writeCache(CACHE_KEYS.cashBase(scope), { ...openState, session: null });
    routeFetch({}, "fail");
    const opened = await openCash("250", "o1");
    expect(opened.session).toMatchObject({ id: "local-o1", openingMinor: 25000 });
    await expect(openCash("100", "o2")).rejects.toThrow("Bu kasa zaten açık.");
  });

  it("a collect answer without a session leaves the base alone, directly or replayed", async () => {
    writeCache(CACHE_KEYS.cashBase(scope), openState);
    routeFetch({ "POST /auth/business/cash/collect": { status: 200, body: { operatorName: "Ayşe", branchId: "b1" } } });
    const stop = cashBaseTask.start(scope);
    await collectPayment({ requestId: "c1", kind: "SALE", tenders: [] });
    expect(readCache(CACHE_KEYS.cashBase(scope))).toEqual(openState);

    routeFetch({ "POST /auth/business/cash/open": { status: 200, body: { ...openState, session: { ...session, id: "s2" } } } });
    writeCache(CACHE_KEYS.cashBase(scope), { ...openState, session: null });
    enqueueOperation(scope, { id: "o9", kind: "cash.open", body: { openingAmount: "250" }, occurredAt: "2026-12-16T10:00:00.000Z" });
    await flushOutbox(scope);
    stop();
    expect((readCache(CACHE_KEYS.cashBase(scope)) as { session: { id: string } }).session.id).toBe("s2");
  });
});
