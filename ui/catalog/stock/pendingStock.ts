// Consumption lines of manual delivery orders not delivered yet, per restaurant,
// keyed by order id. The server also holds them (sent with the order), so a
// delivery from another computer is consumed too; this copy lets the delivering
// computer record them first and is dropped once the server has the final status.

import { readJson, restaurantKey, RESTAURANT_KEYS, writeJson, isRecord } from "../../core/storage";
import type { StockConsumeLine } from "../consume";

type PendingBook = Record<string, StockConsumeLine[]>;

const keyOf = (restaurantId: string | null | undefined) => restaurantKey(RESTAURANT_KEYS.pendingStock, restaurantId);

function readBook(restaurantId: string | null | undefined): PendingBook {
  const stored = readJson(keyOf(restaurantId));
  if (!isRecord(stored)) return {};
  const book: PendingBook = {};
  for (const [id, lines] of Object.entries(stored)) if (Array.isArray(lines) && lines.length > 0) book[id] = lines.filter(isRecord) as unknown as StockConsumeLine[];
  return book;
}

export function getPendingStock(restaurantId: string | null | undefined, orderId: string): StockConsumeLine[] {
  return readBook(restaurantId)[orderId] ?? [];
}

export function setPendingStock(restaurantId: string | null | undefined, orderId: string, lines: readonly StockConsumeLine[]): void {
  if (lines.length === 0) return;
  writeJson(keyOf(restaurantId), { ...readBook(restaurantId), [orderId]: [...lines] });
}

export function dropPendingStock(restaurantId: string | null | undefined, orderId: string): void {
  const book = readBook(restaurantId);
  if (!(orderId in book)) return;
  delete book[orderId];
  writeJson(keyOf(restaurantId), book);
}
