import { useCallback, useSyncExternalStore } from "react";
import type { Category } from "./records";
import { getCatalog, subscribeCatalog } from "./store";

/** The restaurant's categories, re-read on every catalog change notification. */
export function useCatalog(restaurantId: string): Category[] {
  const subscribe = useCallback((callback: () => void) => subscribeCatalog(restaurantId, callback), [restaurantId]);
  return useSyncExternalStore(subscribe, () => getCatalog(restaurantId));
}
