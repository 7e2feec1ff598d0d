// The cash state a page shows: the copy stored by the last visit at once, then
// the loaded state (or its offline projection), stored for the next visit.
import { useCallback, useEffect, useState } from "react";
import { CACHE_KEYS, isRecord, readCache, writeCache } from "../core/storage";
import { loadCashState } from "./cashApi";
import { normaliseCashState, READ_FAILED_TEXT, type CashState } from "./records";

export function errorText(error: unknown, fallback: string): string {
  return error instanceof Error && error.message !== "" ? error.message : fallback;
}

export function useCashState(restaurantId: string) {
  const [state, setStateRaw] = useState<CashState | null>(() => {
    const stored = readCache(CACHE_KEYS.cash(restaurantId));
    return isRecord(stored) ? normaliseCashState(stored) : null;
  });
  const [loaded, setLoaded] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [notice, setNotice] = useState<string | null>(null);

  const setState = useCallback(
    (next: CashState) => {
      setStateRaw(next);
      const { alerts: _a, ...kept } = next;
      writeCache(CACHE_KEYS.cash(restaurantId), kept);
    },
    [restaurantId],
  );

  useEffect(() => {
    let cancelled = false;
    loadCashState().then(
      (next) => {
        if (cancelled) return;
        setState(next);
        setLoaded(true);
        setNotice(next.alerts && next.alerts.length > 0 ? next.alerts.join(" ") : null);
      },
      (e: unknown) => {
        if (!cancelled) setError(errorText(e, READ_FAILED_TEXT));
      },
    );
    return () => {
      cancelled = true;
    };
  }, [setState]);

  return { state, loaded, error, notice, setState };
}
