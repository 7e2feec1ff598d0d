// Creating a phone order on the server. The order's id is kept while the order is
// unchanged, so that sending it again after a lost answer finds the same order
// instead of making a second one for the kitchen.

import type { Category } from "../catalog/records";
import { buildConsumeLines } from "../catalog/consume";
import { setPendingStock } from "../catalog/stock/pendingStock";
import type { BoardLoader } from "./boardLoader";
import { buildManualOrder } from "./manualOrder";
import { createPackage } from "./packageApi";
import type { PackageOrder } from "./packageOrder";
import { nextOrderNumber, type CartLine, type CustomerForm } from "./phoneOrder";

export const CREATE_FAILED_TEXT = "Sipariş veritabanına yazılamadı.";

export interface OrderDraft {
  customer: CustomerForm;
  orderNote: string;
  paymentMethod: number;
  cart: readonly CartLine[];
}

export interface KeptId {
  id: string;
  draft: string;
}

/** The id to send: the last one while the draft is the same, else a fresh one. */
export function idForDraft(kept: KeptId | null, draft: OrderDraft, newId: () => string): KeptId {
  const text = JSON.stringify(draft);
  return kept && kept.draft === text ? kept : { id: newId(), draft: text };
}

export interface CreationContext {
  restaurantId: string;
  district: string;
  city: string;
  catalog: readonly Category[];
  loader: BoardLoader;
  orders(): PackageOrder[];
  put(order: PackageOrder): void;
}

/** Runs in the board's queue after any fetch before it; throws CREATE_FAILED_TEXT on any failure. */
export function createPhoneOrder(ctx: CreationContext, id: string, draft: OrderDraft, now: number): Promise<PackageOrder> {
  const generation = ctx.loader.currentGeneration();
  return ctx.loader.enqueue(async () => {
    try {
      if (ctx.loader.currentGeneration() !== generation) throw new Error("restaurant changed");
      const order = buildManualOrder({
        id,
        orderNumber: nextOrderNumber(ctx.orders()),
        orderDate: now,
        name: draft.customer.name,
        phone: draft.customer.phone,
        address: draft.customer.address,
        district: ctx.district,
        city: ctx.city,
        customerNote: draft.customer.note,
        orderNote: draft.orderNote,
        paymentMethod: draft.paymentMethod,
        lines: draft.cart,
      });
      if (!order) throw new Error("no order");
      const lines = buildConsumeLines(ctx.catalog, draft.cart);
      // The server may have given another number; the stored order is the one shown.
      const stored = await createPackage(order, lines);
      setPendingStock(ctx.restaurantId, stored.id, lines);
      ctx.put(stored);
      return stored;
    } catch {
      throw new Error(CREATE_FAILED_TEXT);
    }
  });
}
