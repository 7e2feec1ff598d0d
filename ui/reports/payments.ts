// "Ödeme Raporu": every payment of every sale as an entry (refunds negative),
// summed per payment method.
import type { BranchAccess } from "../core/session";
import { csvText, num } from "./csv";
import { matchesSearch, ratio } from "./figures";
import { inPeriod, type ReportPeriod } from "./period";
import { branchNameFor, isRefund, soldLocal, type SaleRecord } from "./saleRecord";

export const PAYMENT_CLASS_ORDER = ["cash", "card", "online", "meal", "qr", "cari"] as const;

export const PAYMENT_CLASS_NAMES: Readonly<Record<string, string>> = {
  cash: "Nakit",
  card: "Kart",
  online: "Online",
  meal: "Yemek Kartı",
  qr: "QR",
  cari: "Cari Hesap",
};

export const PAYMENT_CLASS_FILTERS: ReadonlyArray<[string, string]> = [
  ["cash", "Nakit"],
  ["card", "Kredi Kartı"],
  ["online", "Online"],
  ["meal", "Yemek Kartı"],
  ["qr", "QR"],
  ["cari", "Cari Hesap"],
];

export const PAYMENT_CLASS_TABS: ReadonlyArray<[string, string]> = [
  ["", "Tüm Ödeme Türleri"],
  ["cash", "Nakit Ödemeler"],
  ["card", "Kart Ödemeler"],
  ["online", "Online Ödemeler"],
  ["meal", "Yemek Kartları"],
  ["qr", "QR Ödemeler"],
  ["cari", "Cari Hesap"],
];

export type SalesType = "adisyon" | "hizli" | "paket";
const SALES_TYPE: Readonly<Record<SaleRecord["source"], SalesType>> = { table: "adisyon", quick: "hizli", package: "paket" };

export interface PaymentEntry {
  methodKey: string;
  methodName: string;
  cls: string;
  time: string;
  branch: string;
  salesType: SalesType;
  amountMinor: number;
}

const knownClass = (cls: string): string => ((PAYMENT_CLASS_ORDER as readonly string[]).includes(cls) ? cls : "meal");

export function paymentEntries(sales: readonly SaleRecord[], branches: readonly BranchAccess[]): PaymentEntry[] {
  return sales.flatMap((sale) =>
    sale.payments.map((p) => ({
      methodKey: p.methodId !== null ? `id:${p.methodId}` : `name:${p.name}`,
      methodName: p.name || "Belirtilmedi",
      cls: knownClass(p.class),
      time: soldLocal(sale).slice(0, 16),
      branch: branchNameFor(sale.branchId, branches),
      salesType: SALES_TYPE[sale.source],
      amountMinor: isRefund(sale) ? -p.amountMinor : p.amountMinor,
    })),
  );
}

export interface PaymentFilter {
  period: Pick<ReportPeriod, "from" | "to">;
  branch: string;
  cls: string;
  salesType: SalesType | "";
}

export function filterEntries(entries: readonly PaymentEntry[], f: PaymentFilter): PaymentEntry[] {
  return entries.filter(
    (e) =>
      inPeriod(e.time, f.period) &&
      (f.branch === "" || e.branch === f.branch) &&
      (f.cls === "" || e.cls === f.cls) &&
      (f.salesType === "" || e.salesType === f.salesType),
  );
}

export function paymentCards(entries: readonly PaymentEntry[]) {
  const totalMinor = entries.reduce((s, e) => s + e.amountMinor, 0);
  const cardOnline = entries.filter((e) => e.cls === "card" || e.cls === "online").reduce((s, e) => s + e.amountMinor, 0);
  return { totalMinor, count: entries.length, averageMinor: ratio(totalMinor, entries.length), cardOnlineShare: ratio(cardOnline, totalMinor) * 100 };
}

export interface MethodRow {
  key: string;
  name: string;
  cls: string;
  className: string;
  count: number;
  totalMinor: number;
  averageMinor: number;
  share: number;
}

export type MethodSort = { column: "count" | "total" | "average"; descending: boolean } | null;

/** Methods with at least one entry, in class then name order unless a column sorts them. */
export function methodRows(entries: readonly PaymentEntry[], tab: string, search: string, sort: MethodSort): MethodRow[] {
  const totalMinor = entries.reduce((s, e) => s + e.amountMinor, 0);
  const rows = new Map<string, MethodRow>();
  for (const e of entries) {
    const row = rows.get(e.methodKey) ?? {
      key: e.methodKey,
      name: e.methodName,
      cls: e.cls,
      className: PAYMENT_CLASS_NAMES[e.cls],
      count: 0,
      totalMinor: 0,
      averageMinor: 0,
      share: 0,
    };
    row.count += 1;
    row.totalMinor += e.amountMinor;
    rows.set(e.methodKey, row);
  }
  const classRank = (cls: string) => PAYMENT_CLASS_ORDER.indexOf(cls as (typeof PAYMENT_CLASS_ORDER)[number]);
  let listed = [...rows.values()]
    .map((r) => ({ ...r, averageMinor: ratio(r.totalMinor, r.count), share: ratio(r.totalMinor, totalMinor) * 100 }))
    .filter((r) => (tab === "" || r.cls === tab) && matchesSearch(search, [r.name, r.className]))
    .sort((a, b) => classRank(a.cls) - classRank(b.cls) || a.name.localeCompare(b.name, "tr-TR"));
  if (sort) {
    const pick = (r: MethodRow) => (sort.column === "count" ? r.count : sort.column === "total" ? r.totalMinor : r.averageMinor);
    listed = listed.sort((a, b) => (sort.descending ? pick(b) - pick(a) : pick(a) - pick(b)));
  }
  return listed;
}

export const paymentCsvName = (fromDate: string, toDate: string): string => `odeme-raporu-${fromDate}-${toDate}.csv`;

export function paymentCsv(rows: readonly MethodRow[]): string {
  return csvText(
    ["Ödeme Türü", "Ödeme Sınıfı", "İşlem Sayısı", "Toplam (TL)", "Ortalama (TL)", "Pay (%)"],
    rows.map((r) => [r.name, r.className, num(r.count, null), num(r.totalMinor / 100), num(r.averageMinor / 100), num(r.share)]),
  );
}
