// One status change of a delivery order, shared by the board and the automatic
// steps, with its stock side: a manual order's consumption is recorded before it is
// delivered, and its local record goes only once the server has taken 4 or 5.

import { consumeStock } from "../catalog/stock/stockApi";
import { dropPendingStock, getPendingStock } from "../catalog/stock/pendingStock";
import { updatePackageStatus, type RejectionReason } from "./packageApi";
import type { PackageOrder } from "./packageOrder";

export async function changePackageStatus(
  restaurantId: string,
  orderId: string,
  target: number,
  reason?: RejectionReason,
): Promise<PackageOrder> {
  if (target === 4) {
    const lines = getPendingStock(restaurantId, orderId);
    if (lines.length > 0) await consumeStock(`package:${orderId}`, orderId, lines);
  }
  const order = await updatePackageStatus(orderId, target, reason);
  if (order.status === 4 || order.status === 5) dropPendingStock(restaurantId, orderId);
  return order;
}
