// The two delivery reports: "Paket Servis Raporu" (counts and amounts per
// platform, payment, status and hour) and "Paket Sipariş Geçmişi" (finished
// orders). Orders belong to the period of their order time; cancelled orders
// never count in amounts.
import { platformKeyOf, type PlatformKey } from "../delivery/platforms";
import type { PackageOrder } from "../delivery/packageOrder";
import { paymentMethodById } from "../tables/paymentMethods";
import { csvText, num } from "./csv";
import { distinctSorted, hourLabel, matchesSearch, ratio } from "./figures";
import { inPeriod, localTextOf, shownDate, type ReportPeriod } from "./period";

export type PlatformGroup = "yemeksepeti" | "trendyol" | "migros" | "getir" | "manuel";
export type StatusGroup = "delivered" | "onway" | "preparing" | "cancelled";

const GROUP_OF: Readonly<Record<PlatformKey, PlatformGroup>> = {
  GetirYemek: "getir",
  Trendyol: "trendyol",
  Yemeksepeti: "yemeksepeti",
  MigrosYemek: "migros",
  Manuel: "manuel",
};

export const PLATFORM_GROUP_LABELS: ReadonlyArray<[PlatformGroup, string]> = [
  ["yemeksepeti", "Yemeksepeti"],
  ["trendyol", "Trendyol Uber Eats"],
  ["migros", "Migros"],
  ["getir", "Getir Yemek"],
  ["manuel", "Manuel"],
];

export const STATUS_GROUP_LABELS: ReadonlyArray<[StatusGroup, string]> = [
  ["delivered", "Teslim Edildi"],
  ["onway", "Yolda"],
  ["preparing", "Hazırlanıyor"],
  ["cancelled", "İptal Edildi"],
];

const HISTORY_PLATFORM: Readonly<Record<PlatformGroup, string>> = {
  getir: "Getir Yemek",
  trendyol: "Trendyol",
  yemeksepeti: "Yemeksepeti",
  migros: "Migros Yemek",
  manuel: "Manuel",
};

export const platformGroupOf = (order: PackageOrder): PlatformGroup => GROUP_OF[platformKeyOf(order)];

export function statusGroupOf(status: number): StatusGroup {
  return status === 4 ? "delivered" : status === 5 ? "cancelled" : status === 3 ? "onway" : "preparing";
}

const methodName = (order: PackageOrder): string => paymentMethodById(order.paymentMethod)?.name ?? order.paymentMethodText.tr ?? "";

export interface DeliveryRow {
  order: PackageOrder;
  time: string;
  platform: PlatformGroup;
  status: StatusGroup;
  payment: string;
  itemsMinor: number;
  discountMinor: number;
  amountMinor: number;
}

export function deliveryRow(order: PackageOrder): DeliveryRow {
  const itemsMinor = order.products.reduce((s, p) => s + Math.round(p.totalPriceWithOption * 100), 0);
  const discountMinor = Math.max(0, itemsMinor - Math.round(order.totalPrice * 100));
  return {
    order,
    time: localTextOf(order.orderDate),
    platform: platformGroupOf(order),
    status: statusGroupOf(order.status),
    payment: methodName(order) || "Belirtilmedi",
    itemsMinor,
    discountMinor,
    amountMinor: Math.max(0, itemsMinor - discountMinor),
  };
}

/** Amount that counts in the figures: cancelled orders count 0. */
const countedMinor = (row: DeliveryRow): number => (row.status === "cancelled" ? 0 : row.amountMinor);

export interface DeliveryFilter {
  period: Pick<ReportPeriod, "from" | "to">;
  platform: PlatformGroup | "";
  payment: string;
  status: StatusGroup | "";
}

export function listDeliveries(orders: readonly PackageOrder[], f: DeliveryFilter): DeliveryRow[] {
  return orders
    .map(deliveryRow)
    .filter(
      (r) =>
        inPeriod(r.time, f.period) &&
        (f.platform === "" || r.platform === f.platform) &&
        (f.payment === "" || r.payment === f.payment) &&
        (f.status === "" || r.status === f.status),
    );
}

export const deliveryPayments = (orders: readonly PackageOrder[]): string[] => distinctSorted(orders.map((o) => deliveryRow(o).payment));

export function deliveryFigures(rows: readonly DeliveryRow[]) {
  const kept = rows.filter((r) => r.status !== "cancelled");
  const amountMinor = kept.reduce((s, r) => s + r.amountMinor, 0);
  const hours = Array.from({ length: 24 }, (_, hour) => ({ hour, label: hourLabel(hour), count: 0, amountMinor: 0 }));
  for (const r of rows) {
    const h = hours[Number(r.time.slice(11, 13))];
    h.count += 1;
    h.amountMinor += countedMinor(r);
  }
  return {
    count: rows.length,
    amountMinor,
    averageMinor: ratio(amountMinor, kept.length),
    delivered: rows.filter((r) => r.status === "delivered").length,
    platforms: PLATFORM_GROUP_LABELS.map(([key, label]) => ({ key, label, count: rows.filter((r) => r.platform === key).length })),
    statuses: STATUS_GROUP_LABELS.map(([key, label]) => ({ key, label, count: rows.filter((r) => r.status === key).length })),
    hours,
  };
}

export type DeliveryGrouping = "platform" | "payment" | "status" | "hour";

export const DELIVERY_GROUPINGS: ReadonlyArray<[DeliveryGrouping, string]> = [
  ["platform", "Platforma Göre"],
  ["payment", "Ödeme Türüne Göre"],
  ["status", "Duruma Göre"],
  ["hour", "Saatlik Dağılım"],
];

const platformLabel = (g: PlatformGroup) => PLATFORM_GROUP_LABELS.find(([k]) => k === g)?.[1] ?? "Manuel";
const statusLabel = (g: StatusGroup) => STATUS_GROUP_LABELS.find(([k]) => k === g)?.[1] ?? "Hazırlanıyor";

export function deliveryBreakdown(rows: readonly DeliveryRow[], grouping: DeliveryGrouping) {
  const labelOf = (r: DeliveryRow) =>
    grouping === "platform" ? platformLabel(r.platform) : grouping === "payment" ? r.payment : grouping === "status" ? statusLabel(r.status) : `${r.time.slice(11, 13)}:00`;
  const groups = new Map<string, { label: string; count: number; amountMinor: number }>();
  for (const r of rows) {
    const label = labelOf(r);
    const g = groups.get(label) ?? { label, count: 0, amountMinor: 0 };
    g.count += 1;
    g.amountMinor += countedMinor(r);
    groups.set(label, g);
  }
  return [...groups.values()].sort((a, b) => b.count - a.count).map((g) => ({ ...g, share: ratio(g.count, rows.length) * 100 }));
}

export const DELIVERY_CSV_NAME = "VELMOR_POS_Paket_Servis_Raporu.csv";

export function deliveryCsv(grouping: DeliveryGrouping, groups: ReturnType<typeof deliveryBreakdown>): string {
  const title = DELIVERY_GROUPINGS.find(([k]) => k === grouping)?.[1] ?? "";
  return csvText([title, "Sipariş Sayısı", "Toplam Tutar", "Pay (%)"], groups.map((g) => [g.label, num(g.count, null), num(g.amountMinor / 100), num(g.share, 1)]));
}

// ---- "Paket Sipariş Geçmişi"

export interface HistoryRow {
  id: string;
  time: string;
  number: string;
  posId: string;
  customer: string;
  phone: string;
  address: string;
  platform: string;
  payment: string;
  itemCount: number;
  amountMinor: number;
  delivered: boolean;
  order: PackageOrder;
}

export function historyRow(order: PackageOrder): HistoryRow {
  const row = deliveryRow(order);
  return {
    id: order.id,
    time: row.time,
    number: order.orderNumber,
    posId: order.velmorPosId ?? "",
    customer: order.client.name,
    phone: order.address.phone ?? order.client.phone ?? "",
    address: [order.address.address1, order.address.district, order.address.city].filter((p): p is string => !!p).join(", "),
    platform: HISTORY_PLATFORM[row.platform],
    payment: methodName(order) || "-",
    itemCount: order.products.reduce((s, p) => s + p.count, 0),
    amountMinor: row.amountMinor,
    delivered: order.status === 4,
    order,
  };
}

/** Delivered and cancelled orders of the period, newest first. */
export function historyRows(orders: readonly PackageOrder[], period: Pick<ReportPeriod, "from" | "to">): HistoryRow[] {
  return orders
    .filter((o) => o.status === 4 || o.status === 5)
    .map(historyRow)
    .filter((r) => inPeriod(r.time, period))
    .sort((a, b) => b.order.orderDate - a.order.orderDate);
}

export interface HistoryFilter {
  platform: string;
  payment: string;
  search: string;
  tab: "all" | "delivered" | "cancelled";
}

export function listHistory(rows: readonly HistoryRow[], f: HistoryFilter): HistoryRow[] {
  return rows.filter(
    (r) =>
      (f.platform === "" || r.platform === f.platform) &&
      (f.payment === "" || r.payment === f.payment) &&
      (f.tab === "all" || r.delivered === (f.tab === "delivered")) &&
      matchesSearch(f.search, [r.number, r.posId, r.customer, r.phone, r.address]),
  );
}

export const historyCsvName = (today: string): string => `paket-siparis-gecmisi-${today}.csv`;

export function historyCsv(rows: readonly HistoryRow[]): string {
  return csvText(
    ["Tarih", "Saat", "Sipariş No", "Müşteri", "Telefon", "Adres", "Platform", "Ödeme", "Ürün Adedi", "Tutar (TL)", "Durum"],
    rows.map((r) => [
      shownDate(r.time),
      r.time.slice(11, 16),
      r.number,
      r.customer,
      r.phone,
      r.address,
      r.platform,
      r.payment,
      num(r.itemCount, null),
      num(r.amountMinor / 100),
      r.delivered ? "Teslim Edildi" : "İptal Edildi",
    ]),
    "needed",
  );
}
