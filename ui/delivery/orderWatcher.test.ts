import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { normalizePackage } from "./normalizePackage";
import { platformPayload } from "./fixtures";
import type { PackageOrder } from "./packageOrder";
import { SEEN_MEMORY, watchAutoStatus, watchNewOrders, type NewOrder, type WatcherDeps } from "./orderWatcher";
import { normalizeOrderSettings, writeOrderSettings } from "./orderSettings";

const START = Date.UTC(2025, 2, 14, 16, 0);

function order(id: string, platform: string, status: number, minutesOld = 0): PackageOrder {
  const manual = platform === "manual";
  return normalizePackage({
    ...platformPayload(),
    id,
    status,
    statusText: undefined,
    orderDate: START - minutesOld * 60_000,
    orderSource: { type: manual ? "manual" : platform, platform },
  })!;
}

/** A server held in memory, a realtime channel to ring and a record of what the watcher did. */
function fakeServer() {
  const state = {
    orders: [] as PackageOrder[],
    couriers: new Set<string>(),
    failing: new Set<string>(),
    sounds: [] as Array<[number, number]>,
    changes: [] as Array<[string, number]>,
    fetches: 0,
    notice: () => {},
  };
  const deps: WatcherDeps = {
    fetchOrders: async () => {
      state.fetches++;
      return state.orders.map((o) => ({ ...o }));
    },
    fetchCourierOrderIds: async () => state.couriers,
    changeStatus: async (_r, id, target) => {
      if (state.failing.has(id)) throw new Error("Aşama güncellenemedi.");
      state.changes.push([id, target]);
      const o = state.orders.find((x) => x.id === id)!;
      o.status = target;
      return { ...o };
    },
    playSound: (n, v) => state.sounds.push([n, v]),
    now: () => Date.now(),
    onPackagesNotice: (_r, handler) => {
      state.notice = handler;
      return () => {
        state.notice = () => {};
      };
    },
  };
  return { state, deps };
}

const settle = () => vi.advanceTimersByTimeAsync(0);

beforeEach(() => {
  localStorage.clear();
  vi.useFakeTimers();
  vi.setSystemTime(START);
});
afterEach(() => vi.useRealTimers());

describe("new orders", () => {
  it("keeps the first check silent and announces the eleventh order with its sound", async () => {
    const { state, deps } = fakeServer();
    writeOrderSettings("r1", { ...normalizeOrderSettings({}), soundId: 4, volume: 0.5 });
    state.orders = Array.from({ length: 10 }, (_, i) => order(`old-${i}`, "getir", 0));
    const announced: NewOrder[][] = [];
    const stop = watchNewOrders("r1", (o) => announced.push(o), deps);
    await settle();
    expect(announced).toEqual([]);
    expect(state.sounds).toEqual([]);

    state.orders.push(order("new-1", "Getir", 0));
    await vi.advanceTimersByTimeAsync(15_000);
    expect(announced).toEqual([[{ id: "new-1", number: "TY-5501", platform: "getir", customer: "Ayşe   Nur Yılmaz", total: 500 }]]);
    expect(state.sounds).toEqual([[4, 0.5]]);

    // Seen orders stay quiet; a realtime notice checks at once.
    state.orders.push(order("new-2", "TRENDYOL", 1));
    state.notice();
    await settle();
    expect(announced.map((a) => a.map((o) => o.id))).toEqual([["new-1"], ["new-2"]]);
    stop();
  });

  it.each([
    ["a manual order notifies without sound", "manual", 0, true, false],
    ["a prepared platform order is only remembered", "getir", 2, false, false],
    ["an accepted platform order sounds", "migros", 1, true, true],
    ["an unknown platform notifies silently", "Kapıda", 0, true, false],
  ])("%s", async (_, platform, status, notifies, sounds) => {
    const { state, deps } = fakeServer();
    const announced: NewOrder[][] = [];
    const stop = watchNewOrders("r1", (o) => announced.push(o), deps);
    await settle();
    state.orders = [order("n", platform, status)];
    await vi.advanceTimersByTimeAsync(15_000);
    expect(announced.length > 0).toBe(notifies);
    expect(state.sounds.length > 0).toBe(sounds);
    stop();
  });

  it("plays nothing with the sound off and remembers at most 800 ids", async () => {
    const { state, deps } = fakeServer();
    writeOrderSettings("r1", { ...normalizeOrderSettings({}), sound: false });
    state.orders = Array.from({ length: 700 }, (_, i) => order(`a-${i}`, "getir", 0));
    const announced: NewOrder[][] = [];
    const stop = watchNewOrders("r1", (o) => announced.push(o), deps);
    await settle();
    state.orders = Array.from({ length: 300 }, (_, i) => order(`b-${i}`, "getir", 0));
    await vi.advanceTimersByTimeAsync(15_000);
    const seen = JSON.parse(localStorage.getItem("velmor-pos-printed:r1")!) as string[];
    expect(seen).toHaveLength(SEEN_MEMORY);
    expect(seen.at(-1)).toBe("b-299");
    expect(seen[0]).toBe("a-200");
    expect(announced[0]).toHaveLength(300);
    expect(state.sounds).toEqual([]);
    stop();
  });

  it("stops polling when stopped and ignores a trigger while a check runs", async () => {
    const { state, deps } = fakeServer();
    let release = () => {};
    deps.fetchOrders = () => {
      state.fetches++;
      return new Promise((resolve) => (release = () => resolve([])));
    };
    const stop = watchNewOrders("r1", () => {}, deps);
    state.notice();
    window.dispatchEvent(new Event("velmor-settings-changed"));
    expect(state.fetches).toBe(1);
    release();
    await settle();
    stop();
    await vi.advanceTimersByTimeAsync(60_000);
    expect(state.fetches).toBe(1);
  });
});

describe("automatic steps", () => {
  const enable = (steps: Record<string, number>) =>
    writeOrderSettings("r1", {
      ...normalizeOrderSettings({}),
      autoStatus: normalizeOrderSettings({
        autoStatus: Object.fromEntries(Object.entries(steps).map(([k, minutes]) => [k, { enabled: true, minutes }])),
      }).autoStatus,
    });

  it("climbs several steps in one run, never touches orders awaiting approval, and leaves couriers' orders on the way", async () => {
    const { state, deps } = fakeServer();
    enable({ prepared: 10, onTheWay: 20 });
    state.orders = [order("climbs", "getir", 1, 25), order("waits", "getir", 0, 500), order("young", "getir", 1, 5), order("courier", "getir", 1, 25)];
    state.couriers.add("courier");
    const stop = watchAutoStatus("r1", deps);
    await settle();
    expect(state.changes).toEqual([
      ["climbs", 2],
      ["climbs", 3],
      ["courier", 2],
    ]);
    stop();
  });

  it("makes no call with no step enabled and stops an order at a failed step", async () => {
    const { state, deps } = fakeServer();
    state.orders = [order("a", "getir", 1, 100)];
    const stop = watchAutoStatus("r1", deps);
    await settle();
    expect(state.fetches).toBe(0);

    state.failing.add("a");
    state.orders.push(order("b", "getir", 2, 100));
    enable({ prepared: 10, onTheWay: 20, delivered: 40 }); // a settings change is a trigger
    await settle();
    expect(state.changes).toEqual([
      ["b", 3],
      ["b", 4],
    ]);
    stop();
  });
});
