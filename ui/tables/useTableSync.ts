// Keeps the selected restaurant's table store in step with the server while a shell is open.

import { useEffect, useSyncExternalStore } from "react";
import type { ShellTask } from "../core/backgroundTasks";
import { subscribeRealtime } from "../core/realtime";
import { tableStore, type TablePending } from "./tableSync";

const SYNC_INTERVAL_MS = 15_000;
const PENDING_REREAD_MS = 4_000;

/**
 * Syncs at once, every 15 s, when the window gains focus or the browser is online again,
 * and on every "tables" signal of the realtime channel (and after each join, to catch up).
 * While it runs, the store may talk to the server; the returned action stops all of it.
 */
export function startTableSync(restaurantId: string): () => void {
  const store = tableStore(restaurantId);
  const release = store.hold();
  let stopped = false;
  const run = () => {
    if (!stopped) void store.sync();
  };
  run();
  const timer = setInterval(run, SYNC_INTERVAL_MS);
  window.addEventListener("focus", run);
  window.addEventListener("online", run);
  const realtime = subscribeRealtime(restaurantId, "tables", false, run);
  return () => {
    stopped = true;
    clearInterval(timer);
    window.removeEventListener("focus", run);
    window.removeEventListener("online", run);
    realtime.end();
    release();
  };
}

/** The same as a shell task, for the shells' list of background work. */
export const tableSyncTask: ShellTask = {
  shells: ["main", "waiter"],
  start: ({ restaurant }) => startTableSync(restaurant.id),
};

/** For the main shell and the waiter page: the selected restaurant's table sync. */
export function useTableSync(restaurantId: string | null | undefined): void {
  useEffect(() => (restaurantId ? startTableSync(restaurantId) : undefined), [restaurantId]);
}

/** The pending table changes for the sync badge ("{n} masa değişikliği"), re-read every 4 s and on every change. */
export function useTablePendingCount(restaurantId: string | null | undefined): TablePending {
  const store = tableStore(restaurantId);
  const count = useSyncExternalStore(
    (onChange) => {
      const unsubscribe = store.subscribe(onChange);
      const timer = setInterval(onChange, PENDING_REREAD_MS);
      return () => {
        unsubscribe();
        clearInterval(timer);
      };
    },
    () => pendingKey(store.pendingCount()),
  );
  return parsePending(count);
}

// useSyncExternalStore needs a snapshot that stays equal while nothing changed.
function pendingKey(pending: TablePending): string {
  return `${pending.count}:${pending.ready ? 1 : 0}`;
}

function parsePending(key: string): TablePending {
  const [count, ready] = key.split(":");
  return { count: Number(count), ready: ready === "1" };
}

/** The badge's text for the pending table changes; null when there are none. */
export function pendingTablesText(pending: TablePending): string | null {
  return pending.count > 0 ? `${pending.count} masa değişikliği` : null;
}
