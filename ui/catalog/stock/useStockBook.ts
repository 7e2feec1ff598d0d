import { useCallback, useEffect, useRef, useState } from "react";
import { cachedStockBook, loadStockBook, type StockBook } from "./stockBook";

export interface StockBookState {
  book: StockBook | null;
  /** The load failed and nothing was cached. */
  error: string;
  reload(): Promise<void>;
}

/** The stock book while a screen shows it: the cached copy at once, the server's when it answers. */
export function useStockBook(restaurantId: string): StockBookState {
  const [book, setBook] = useState<StockBook | null>(() => cachedStockBook(restaurantId));
  const [error, setError] = useState("");
  const alive = useRef(true);
  const reload = useCallback(async () => {
    const load = await loadStockBook(restaurantId);
    if (!alive.current) return;
    if (load.ok) {
      setBook(load.book);
      setError("");
    } else {
      const cached = cachedStockBook(restaurantId);
      setBook(cached);
      setError(cached ? "" : load.message);
    }
  }, [restaurantId]);
  useEffect(() => {
    alive.current = true;
    void reload();
    return () => {
      alive.current = false;
    };
  }, [reload]);
  return { book, error, reload };
}
