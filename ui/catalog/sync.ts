// The catalog's background work while a restaurant is selected: load once,
// refresh when the window gains focus and every 15 seconds while visible.

import type { ShellTask } from "../core/backgroundTasks";
import { activateCatalog, ensureCatalog, refreshCatalog, subscribeCatalog } from "./store";

const REFRESH_INTERVAL_MS = 15_000;

export function startCatalogSync(restaurantId: string): () => void {
  if (!restaurantId) return () => undefined;
  const deactivate = activateCatalog(restaurantId);
  void ensureCatalog(restaurantId);
  const onFocus = () => void refreshCatalog(restaurantId);
  const timer = setInterval(() => {
    if (document.visibilityState === "visible") void refreshCatalog(restaurantId);
  }, REFRESH_INTERVAL_MS);
  // Keeps this window following catalog edits made in the program's other windows.
  const unsubscribe = subscribeCatalog(restaurantId, () => undefined);
  window.addEventListener("focus", onFocus);
  return () => {
    window.removeEventListener("focus", onFocus);
    clearInterval(timer);
    unsubscribe();
    deactivate();
  };
}

export const catalogShellTask: ShellTask = {
  shells: ["main", "waiter"],
  start: (context) => startCatalogSync(context.scope.restaurantId),
};
