// The package calls of the server API, and the one-time upload of the order
// list older versions kept on the device.

import {
  answerJson,
  ApiError,
  apiRequest,
  jsonBody,
  safeServerMessage,
  ServerUnreachableError,
  SESSION_CLOSED_TEXT,
  type ApiAnswer,
} from "../core/api";
import type { StockConsumeLine } from "../catalog/consume";
import { isGatewayStatus } from "../core/online";
import { readJson, removeKey, restaurantKey, RESTAURANT_KEYS } from "../core/storage";
import { normalizePackage, normalizePackages } from "./normalizePackage";
import type { PackageOrder } from "./packageOrder";
import { isObject } from "./packageText";

const PACKAGES_PATH = "/auth/business/packages";

export const NO_POS_ID_TEXT = "Sipariş numarası gelmedi.";
export const STATUS_FAILED_TEXT = "Aşama güncellenemedi.";
export const LIST_FAILED_TEXT = "Siparişler yüklenemedi.";

export type RejectionReason = "out_of_stock" | "restaurant_closed" | "too_busy" | "other";

function failure(answer: ApiAnswer, fallback: string): Error {
  if (isGatewayStatus(answer.status)) return new ServerUnreachableError();
  if (answer.status === 401) return new ApiError(SESSION_CLOSED_TEXT, 401);
  return new ApiError(safeServerMessage(answer) ?? fallback, answer.status);
}

const ordersOf = (answer: ApiAnswer): PackageOrder[] => normalizePackages(isObject(answerJson(answer)) ? (answerJson(answer) as { orders?: unknown }).orders : undefined);
const orderOf = (answer: ApiAnswer): PackageOrder | null => {
  const body = answerJson(answer);
  return isObject(body) ? normalizePackage(body.order) : null;
};

/**
 * Records an order on the server; the answer must carry the system's ten-digit number.
 * A manual order's consumption lines travel with it, so that its delivery from any
 * computer records them.
 */
export async function createPackage(order: PackageOrder, stockLines: readonly StockConsumeLine[] = []): Promise<PackageOrder> {
  const body = stockLines.length > 0 ? { order, stock: { lines: stockLines } } : { order };
  const answer = await apiRequest(PACKAGES_PATH, { method: "POST", ...jsonBody(body) });
  if (!answer.ok) throw failure(answer, "Sipariş kaydedilemedi.");
  const stored = orderOf(answer);
  if (!stored?.velmorPosId) throw new Error(NO_POS_ID_TEXT);
  return stored;
}

export async function updatePackageStatus(orderId: string, statusId: number, reason?: RejectionReason): Promise<PackageOrder> {
  const body: Record<string, unknown> = { statusId };
  if (reason) body.rejectionReason = reason;
  const answer = await apiRequest(`${PACKAGES_PATH}/${encodeURIComponent(orderId)}/status`, { method: "PATCH", ...jsonBody(body) });
  if (!answer.ok) throw failure(answer, STATUS_FAILED_TEXT);
  const order = orderOf(answer);
  if (!order) throw new Error(STATUS_FAILED_TEXT);
  return order;
}

/** The board's list as the server holds it, for the watchers; null when it could not be read. */
export async function fetchOrders(): Promise<PackageOrder[] | null> {
  try {
    const answer = await apiRequest(PACKAGES_PATH);
    return answer.ok ? ordersOf(answer) : null;
  } catch {
    return null;
  }
}

const ACTIVE_COURIER_STATUSES = new Set(["pending", "sent", "accepted", "picked_up"]);

/** Ids of the orders a courier company is carrying now; empty when the call fails. */
export async function fetchCourierOrderIds(): Promise<Set<string>> {
  try {
    const answer = await apiRequest("/auth/business/couriers/dispatches");
    const body = answer.ok ? answerJson(answer) : undefined;
    const list = isObject(body) && Array.isArray(body.dispatches) ? body.dispatches : [];
    return new Set(
      list.filter((d): d is Record<string, unknown> => isObject(d) && typeof d.orderId === "string" && ACTIVE_COURIER_STATUSES.has(d.status as string)).map((d) => d.orderId as string),
    );
  } catch {
    return new Set();
  }
}

/** Orders placed in a period (reports). */
export async function fetchPackagesForPeriod(from: Date, to: Date): Promise<PackageOrder[]> {
  const query = `from=${encodeURIComponent(from.toISOString())}&to=${encodeURIComponent(to.toISOString())}`;
  const answer = await apiRequest(`${PACKAGES_PATH}?${query}`);
  if (!answer.ok) throw failure(answer, LIST_FAILED_TEXT);
  return ordersOf(answer);
}

/**
 * The board's list. Orders still in the device's old local list are uploaded
 * first (the key is removed only when all of them are on the server). Null
 * tells the caller to keep what it shows: a failure, or an answer no longer wanted.
 */
export async function fetchPackageList(
  restaurantId: string | null | undefined,
  stillCurrent: () => boolean,
): Promise<PackageOrder[] | null> {
  try {
    const answer = await apiRequest(PACKAGES_PATH);
    if (!stillCurrent() || !answer.ok) return null;
    const server = ordersOf(answer);
    const legacyKey = restaurantKey(RESTAURANT_KEYS.packages, restaurantId);
    const stored = readJson(legacyKey);
    const legacy = normalizePackages(Array.isArray(stored) ? stored : []);
    const serverIds = new Set(server.map((o) => o.id));
    const created: PackageOrder[] = [];
    let allUploaded = true;
    for (const order of legacy) {
      if (serverIds.has(order.id)) continue;
      try {
        created.push(await createPackage(order));
      } catch {
        allUploaded = false;
      }
      if (!stillCurrent()) return null;
    }
    if (allUploaded && stored !== undefined) removeKey(legacyKey);
    const createdIds = new Set(created.map((o) => o.id));
    return [...created, ...server.filter((o) => !createdIds.has(o.id))];
  } catch {
    return null;
  }
}
