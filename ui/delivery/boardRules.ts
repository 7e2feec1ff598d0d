// The order board's rules: status labels and steps, the listing (filter, search,
// order), chip counts, ages, and the sale handed to the invoice prompt at delivery.

import type { PackageOrder } from "./packageOrder";
import type { RejectionReason } from "./packageApi";
import type { PackageRow } from "./orderSheet";
import { PLATFORM_LABELS, type PlatformKey } from "./platforms";
import { lowerTr, roundMoney } from "./packageText";

export interface BoardStatus {
  row: string;
  menu: string;
  actions: ReadonlyArray<{ label: string; to: number }>;
}

export const BOARD_STATUSES: readonly BoardStatus[] = [
  { row: "Onay Bekliyor", menu: "Beklet", actions: [{ label: "Onayla", to: 1 }, { label: "Reddet", to: 5 }] },
  { row: "Hazırlanıyor", menu: "Hazırlanıyor", actions: [{ label: "Hazırlandı", to: 2 }] },
  { row: "Hazırlandı", menu: "Hazırlandı", actions: [{ label: "Yolda", to: 3 }] },
  { row: "Yolda", menu: "Yolda", actions: [{ label: "Teslim Et", to: 4 }] },
  { row: "Teslim Edildi", menu: "Teslim Et", actions: [] },
  { row: "İptal Edildi", menu: "İptal Et", actions: [] },
];

export function statusTransitions(from: number): number[] {
  return from >= 0 && from <= 3 ? [from + 1, 5] : [];
}

export const CANCEL_REASONS: ReadonlyArray<{ id: RejectionReason; label: string }> = [
  { id: "out_of_stock", label: "Ürün yok" },
  { id: "restaurant_closed", label: "Restoran kapalı" },
  { id: "too_busy", label: "Çok yoğun" },
  { id: "other", label: "Diğer" },
];

export const PLATFORM_FILTERS: ReadonlyArray<"Tümü" | PlatformKey> = ["Tümü", "Trendyol", "Yemeksepeti", "GetirYemek", "MigrosYemek", "Manuel"];

export function filterLabel(key: "Tümü" | PlatformKey): string {
  return key === "Tümü" ? "Tümü" : PLATFORM_LABELS[key];
}

export const rowStatusId = (row: PackageRow): number => row.statusId ?? 0;

export function isFinishedRow(row: PackageRow): boolean {
  if (row.statusId === 4 || row.statusId === 5) return true;
  const text = lowerTr(row.status ?? "");
  return text.includes("teslim") || text.includes("iptal");
}

export const rowKey = (row: PackageRow): string => row.velmorPosId ?? row.id;

function searchText(row: PackageRow): string {
  return lowerTr(
    [row.siparisNo, row.velmorPosId ?? "", row.platform, row.musteriAdi, row.telefon ?? "", row.adres, row.ilce ?? "", row.il ?? "", row.odemeTuru ?? ""].join(" "),
  );
}

export interface IndexedRows {
  rows: PackageRow[];
  texts: string[];
}

/** The unfinished rows newest first with their search texts, made once per list so that a keystroke only filters. */
export function indexRows(rows: readonly PackageRow[]): IndexedRows {
  const open = rows
    .filter((r) => !isFinishedRow(r))
    .map((row) => ({ row, time: Date.parse(row.siparisZamani) }))
    .sort((a, b) => b.time - a.time)
    .map((x) => x.row);
  return { rows: open, texts: open.map(searchText) };
}

/** The rows the board shows: unfinished, of the platform, matching the search, newest first. */
export function filterRows(index: IndexedRows, platform: "Tümü" | PlatformKey, search: string): PackageRow[] {
  const needle = lowerTr(search.trim());
  return index.rows.filter((r, i) => (platform === "Tümü" || r.platform === platform) && (!needle || index.texts[i].includes(needle)));
}

export function listRows(rows: readonly PackageRow[], platform: "Tümü" | PlatformKey, search: string): PackageRow[] {
  return filterRows(indexRows(rows), platform, search);
}

export function chipCounts(rows: readonly PackageRow[]): Record<"Tümü" | PlatformKey, number> {
  const counts = { Tümü: 0, Trendyol: 0, Yemeksepeti: 0, GetirYemek: 0, MigrosYemek: 0, Manuel: 0 };
  for (const row of rows) {
    if (isFinishedRow(row)) continue;
    counts.Tümü++;
    counts[row.platform]++;
  }
  return counts;
}

/** Whole minutes from the order time to now, never negative. */
export function ageMinutes(orderTime: string, now: number): number {
  return Math.max(0, Math.floor((now - Date.parse(orderTime)) / 60000));
}

const ISTANBUL_DATE = new Intl.DateTimeFormat("tr-TR", { timeZone: "Europe/Istanbul", day: "2-digit", month: "2-digit", year: "numeric" });
const ISTANBUL_TIME = new Intl.DateTimeFormat("tr-TR", { timeZone: "Europe/Istanbul", hour: "2-digit", minute: "2-digit" });

export const istanbulTime = (iso: string): string => ISTANBUL_TIME.format(new Date(iso));
export const istanbulDateTime = (iso: string): string => `${ISTANBUL_DATE.format(new Date(iso))} ${istanbulTime(iso)}`;

export function ageText(orderTime: string, now: number): string {
  const minutes = ageMinutes(orderTime, now);
  if (minutes < 1) return "Az önce";
  if (minutes < 60) return `${minutes} dk önce`;
  if (minutes < 1440) return `${Math.floor(minutes / 60)} sa ${minutes % 60} dk önce`;
  return ISTANBUL_DATE.format(new Date(orderTime));
}

/** The status button's text: the label, and for open orders their age in minutes. */
export function statusButtonText(row: PackageRow, now: number): string {
  const id = rowStatusId(row);
  const label = BOARD_STATUSES[id]?.row ?? BOARD_STATUSES[0].row;
  return id <= 3 ? `${label} ${ageMinutes(row.siparisZamani, now)} dk` : label;
}

/**
 * What a choice in a row's status menu does: nothing for the current status, the
 * drawer for cancelling a platform order past approval (that needs a reason),
 * otherwise the change at once without a reason.
 */
export function menuChoice(row: PackageRow, target: number): "close" | "drawer" | "change" {
  const current = rowStatusId(row);
  if (target === current) return "close";
  if (target === 5 && row.platform !== "Manuel" && current !== 0) return "drawer";
  return "change";
}

export type ChipTone = "red" | "green" | "blue" | "orange";

export function statusTone(durum: string): ChipTone {
  const text = lowerTr(durum);
  if (text.includes("iptal")) return "red";
  if (text.includes("teslim")) return "green";
  if (text.includes("hazır") || text.includes("yolda")) return "blue";
  return "orange";
}

/** "05XXXXXXXXX" for a Turkish mobile number written any usual way, else null. */
export function turkishMobile(value: string | null | undefined): string | null {
  let digits = (value ?? "").replace(/\D/g, "");
  if (digits.startsWith("0090")) digits = digits.slice(4);
  else if (digits.startsWith("90") && digits.length === 12) digits = digits.slice(2);
  else if (digits.startsWith("0") && digits.length === 11) digits = digits.slice(1);
  return /^5\d{9}$/.test(digits) ? `0${digits}` : null;
}

export interface InvoiceSaleLine {
  name: string;
  quantity: number;
  unitPrice: number;
}

export interface InvoiceSale {
  saleId: string;
  lines: InvoiceSaleLine[];
  discount: number;
  name: string;
  address: string;
  phone: string | null;
}

/**
 * The sale of a delivered order for the invoice prompt. Extras and whatever the
 * platform charges beyond the items (its fee) are lines of their own, so that
 * lines − discount is exactly what the customer paid.
 */
export function invoiceSale(order: PackageOrder): InvoiceSale {
  const lines: InvoiceSaleLine[] = [];
  for (const p of order.products) {
    if (p.count <= 0) continue;
    lines.push({ name: p.name.tr, quantity: p.count, unitPrice: roundMoney(p.totalPriceWithOption / p.count) });
    for (const extra of p.extraIngredients ?? []) {
      if (extra.price > 0) lines.push({ name: extra.name.trim() || "Ekstra", quantity: 1, unitPrice: roundMoney(extra.price) });
    }
  }
  const sum = roundMoney(lines.reduce((s, l) => s + l.quantity * l.unitPrice, 0));
  const total = roundMoney(order.totalPrice);
  if (total > sum) lines.push({ name: "Teslimat Ücreti", quantity: 1, unitPrice: roundMoney(total - sum) });
  const phones = [order.address.phone, order.client.contactPhoneNumber, order.client.clientPhoneNumber, order.client.phone];
  return {
    saleId: order.id,
    lines,
    discount: sum > total ? roundMoney(sum - total) : 0,
    name: [order.customer.firstName, order.customer.lastName ?? ""].join(" ").trim(),
    address: order.address.address1,
    phone: phones.map(turkishMobile).find((p) => p !== null) ?? null,
  };
}
