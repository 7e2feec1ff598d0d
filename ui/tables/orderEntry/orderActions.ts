// The order screen's changes to a table's ticket. Each starts from the store's
// latest lines (the sync may have replaced them since the screen last drew)
// and ends in `commitLines`.

import { newId } from "../../core/device";
import { applyCountStock, getCatalog } from "../../catalog/store";
import { countStockDeltas } from "../../catalog/countStock";
import { findProduct, isSoldOut, requiresSide } from "../../catalog/rules";
import type { Product } from "../../catalog/records";
import { getTickets, setTickets } from "../tableSync";
import { makeTicket, MAX_LINE_QTY, type CancelRecord, type TicketLine } from "../ticket";
import type { KitchenBuffer } from "./kitchenBuffer";
import { addUnit, lineFor, withNote, withQuantity, type Choice } from "./orderLines";

export const SOLD_OUT_TEXT = "Bu ürünün stoğu tükenmiş.";
export const SHORT_TEXT = "Stok yetersiz.";
export const SIDE_MISSING_TEXT = "Yanında verilecek ürünü seçin.";
export const TOO_MANY_TEXT = `Bir satırda en fazla ${MAX_LINE_QTY} adet olabilir.`;

/** One open table as the screen works on it. */
export interface OrderContext {
  restaurantId: string;
  tableId: string;
  operatorName: string;
  buffer: KitchenBuffer;
  now?: () => Date;
}

const nowOf = (ctx: OrderContext): Date => (ctx.now ? ctx.now() : new Date());

export function currentLines(restaurantId: string, tableId: string): TicketLine[] {
  return getTickets(restaurantId)[tableId]?.lines ?? [];
}

/** Writes the table's new lines (and a cancellation), feeding the kitchen buffer with the difference. */
export function commitLines(ctx: OrderContext, lines: TicketLine[], cancel: CancelRecord | null = null): void {
  const map = getTickets(ctx.restaurantId);
  const existing = map[ctx.tableId];
  ctx.buffer.feed(existing?.lines ?? [], lines);
  const openedAt = lines.length === 0 ? null : existing ? existing.openedAt : nowOf(ctx).toISOString();
  const ticket = makeTicket(lines, openedAt, {
    guests: existing?.guests,
    billRequested: existing?.billRequested,
    discount: existing?.discount,
    openedBy: existing ? existing.openedBy : ctx.operatorName,
    cancelled: [...(existing?.cancelled ?? []), ...(cancel ? [cancel] : [])],
  });
  // An emptied ticket disappears together with its cancellations.
  if (ticket) map[ctx.tableId] = ticket;
  else delete map[ctx.tableId];
  setTickets(ctx.restaurantId, map);
}

/** Adds one unit with the given choices; answers the notice to show, or null when it was added. */
export function addProduct(ctx: OrderContext, product: Product, choice: Choice): string | null {
  if (requiresSide(product) && !choice.sideId) return SIDE_MISSING_TEXT;
  const catalog = getCatalog(ctx.restaurantId);
  // The card may be older than the catalog: a product sold out meanwhile stops here.
  const fresh = findProduct(catalog, product.id) ?? product;
  if (isSoldOut(fresh)) return SOLD_OUT_TEXT;
  const at = nowOf(ctx).toISOString();
  const line = lineFor(catalog, fresh, choice, { id: newId(), addedBy: ctx.operatorName, addedAt: at });
  const lines = addUnit(currentLines(ctx.restaurantId, ctx.tableId), line);
  if (lines.some((l) => l.qty > MAX_LINE_QTY)) return TOO_MANY_TEXT;
  if (applyCountStock(ctx.restaurantId, countStockDeltas(catalog, fresh.id, -1, choice.sideId)) === "short") return SHORT_TEXT;
  commitLines(ctx, lines);
  return null;
}

/** "−", "+" and "×" (quantity 0): counts the stock back or down, records units taken off. */
export function changeQuantity(ctx: OrderContext, lineId: string, qty: number): string | null {
  const lines = currentLines(ctx.restaurantId, ctx.tableId);
  const line = lines.find((l) => l.id === lineId);
  if (!line) return null;
  const next = Math.max(qty, 0);
  const change = next - line.qty;
  if (change === 0) return null;
  if (next > MAX_LINE_QTY) return TOO_MANY_TEXT;
  const catalog = getCatalog(ctx.restaurantId);
  if (applyCountStock(ctx.restaurantId, countStockDeltas(catalog, line.productId, -change, line.sideProductId)) === "short") {
    return SHORT_TEXT;
  }
  const result = withQuantity(lines, lineId, next, { id: newId(), by: ctx.operatorName, at: nowOf(ctx).toISOString() });
  commitLines(ctx, result.lines, result.cancel);
  return null;
}

export function editNote(ctx: OrderContext, lineId: string, note: string): void {
  const lines = currentLines(ctx.restaurantId, ctx.tableId);
  if (!lines.some((l) => l.id === lineId)) return;
  commitLines(ctx, withNote(lines, lineId, note));
}
