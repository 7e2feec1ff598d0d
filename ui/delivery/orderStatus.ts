// Delivery order statuses: the ids and names stored in `status` and `statusText`.

export interface OrderStatus {
  id: number;
  name: string;
}

export const ORDER_STATUSES: readonly OrderStatus[] = [
  { id: 0, name: "Sipariş onay aşaması" },
  { id: 1, name: "Hazırlanıyor" },
  { id: 2, name: "hazırlandı" },
  { id: 3, name: "yolda" },
  { id: 4, name: "teslim edildi" },
  { id: 5, name: "iptal edildi" },
];

export function isFinalStatus(id: number): boolean {
  return id === 4 || id === 5;
}

export function statusByName(name: unknown): OrderStatus | null {
  if (typeof name !== "string") return null;
  return ORDER_STATUSES.find((s) => s.name === name) ?? (name === "hazırlanıyor" ? ORDER_STATUSES[1] : null);
}

export function statusById(id: unknown): OrderStatus | null {
  return ORDER_STATUSES.find((s) => s.id === id) ?? null;
}

/** The name wins over the id; anything unresolvable is status 0. */
export function resolveStatus(id: unknown, name: unknown): OrderStatus {
  return statusByName(name) ?? statusById(id) ?? ORDER_STATUSES[0];
}
