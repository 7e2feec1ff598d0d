// The two watchers of the delivery orders that run while the main shell is open:
// new orders (remembered on this computer, announced with a sound and a
// notification) and the automatic status steps of this computer's settings.

import { readJson, restaurantKey, RESTAURANT_KEYS, WINDOW_EVENTS, writeJson } from "../core/storage";
import { subscribeRealtime } from "../core/realtime";
import { changePackageStatus } from "./changePackageStatus";
import { fetchCourierOrderIds, fetchOrders } from "./packageApi";
import type { PackageOrder } from "./packageOrder";
import { AUTO_STEPS, readOrderSettings } from "./orderSettings";
import { playNotificationSound } from "./notificationSound";
import { platformMatchKey } from "./packageText";

export const NEW_ORDER_POLL_MS = 15_000;
export const AUTO_STATUS_POLL_MS = 20_000;
export const SEEN_MEMORY = 800;

export interface NewOrder {
  id: string;
  number: string;
  platform: string;
  customer: string;
  total: number;
}

export interface WatcherDeps {
  fetchOrders(): Promise<PackageOrder[] | null>;
  fetchCourierOrderIds(): Promise<Set<string>>;
  changeStatus(restaurantId: string, orderId: string, target: number): Promise<PackageOrder>;
  playSound(soundId: number, volume: number): void;
  now(): number;
  /** Calls back on each change notice of the "packages" area; gives the unsubscribe. */
  onPackagesNotice(restaurantId: string, handler: () => void): () => void;
}

export const realWatcherDeps: WatcherDeps = {
  fetchOrders,
  fetchCourierOrderIds,
  changeStatus: (restaurantId, orderId, target) => changePackageStatus(restaurantId, orderId, target),
  playSound: playNotificationSound,
  now: () => Date.now(),
  onPackagesNotice: (restaurantId, handler) => {
    const subscription = subscribeRealtime(restaurantId, "packages", false, handler);
    return () => subscription.end();
  },
};

const SOUNDING_PLATFORMS = ["trendyol", "getir", "migros", "yemeksepeti"];

export function soundsForPlatform(platform: string): boolean {
  const key = platformMatchKey(platform);
  return SOUNDING_PLATFORMS.some((p) => key.includes(p));
}

function readSeen(restaurantId: string): string[] {
  const stored = readJson(restaurantKey(RESTAURANT_KEYS.printed, restaurantId));
  return Array.isArray(stored) ? stored.filter((id): id is string => typeof id === "string") : [];
}

/** Runs `check` on start, on a timer, on settings changes and on realtime notices, one at a time. */
function runTriggered(restaurantId: string, deps: WatcherDeps, everyMs: number, check: (alive: () => boolean) => Promise<void>): () => void {
  let stopped = false;
  let running = false;
  const alive = () => !stopped;
  const trigger = () => {
    if (stopped || running) return;
    running = true;
    check(alive)
      .catch(() => {})
      .finally(() => {
        running = false;
      });
  };
  const timer = setInterval(trigger, everyMs);
  window.addEventListener(WINDOW_EVENTS.settingsChanged, trigger);
  const unsubscribe = deps.onPackagesNotice(restaurantId, trigger);
  trigger();
  return () => {
    stopped = true;
    clearInterval(timer);
    window.removeEventListener(WINDOW_EVENTS.settingsChanged, trigger);
    unsubscribe();
  };
}

export function watchNewOrders(restaurantId: string, onNew: (orders: NewOrder[]) => void, deps: WatcherDeps = realWatcherDeps): () => void {
  let primed = false;
  return runTriggered(restaurantId, deps, NEW_ORDER_POLL_MS, async (alive) => {
    const settings = readOrderSettings(restaurantId);
    const orders = await deps.fetchOrders();
    if (!orders || !alive()) return;
    const seen = readSeen(restaurantId);
    const known = new Set(seen);
    const fresh = orders.filter((o) => !known.has(o.id));
    if (fresh.length === 0) {
      primed = true;
      return;
    }
    writeJson(restaurantKey(RESTAURANT_KEYS.printed, restaurantId), [...seen, ...fresh.map((o) => o.id)].slice(-SEEN_MEMORY));
    if (!primed) {
      // Orders already there at start, or that came while the program was closed.
      primed = true;
      return;
    }
    const open = fresh.filter((o) => o.status === 0 || o.status === 1);
    if (settings.sound && open.some((o) => soundsForPlatform(o.orderSource.platform))) deps.playSound(settings.soundId, settings.volume);
    if (open.length > 0) {
      onNew(open.map((o) => ({ id: o.id, number: o.orderNumber, platform: o.orderSource.platform, customer: o.client.name, total: o.totalPrice })));
    }
  });
}

export function watchAutoStatus(restaurantId: string, deps: WatcherDeps = realWatcherDeps): () => void {
  return runTriggered(restaurantId, deps, AUTO_STATUS_POLL_MS, async (alive) => {
    const auto = readOrderSettings(restaurantId).autoStatus;
    const steps = AUTO_STEPS.filter((s) => auto[s.name].enabled).map((s) => ({ target: s.target, minutes: auto[s.name].minutes }));
    if (steps.length === 0) return;
    const orders = await deps.fetchOrders();
    if (!orders || !alive()) return;
    const couriers = await deps.fetchCourierOrderIds();
    const now = deps.now();
    for (const order of orders) {
      let status = order.status;
      if (status < 1 || status > 3) continue;
      const age = (now - order.orderDate) / 60_000;
      for (const step of steps) {
        if (!alive()) return;
        if (step.target !== status + 1 || age < step.minutes) continue;
        // A courier company carries it: the company reports the way and the delivery.
        if (step.target >= 3 && couriers.has(order.id)) break;
        try {
          status = (await deps.changeStatus(restaurantId, order.id, step.target)).status;
        } catch {
          break;
        }
      }
    }
  });
}
