// "Günlük Ciro Raporu": one row per sale or refund with gross, discount,
// refund and net, the breakdowns of the period and the export.
import type { BranchAccess } from "../core/session";
import { csvText, num } from "./csv";
import { chartHours, distinctSorted, matchesSearch, percentText, ratio } from "./figures";
import { inPeriod, shownDate, type ReportPeriod } from "./period";
import { branchNameFor, isRefund, lineNetsMinor, receiptNumber, soldLocal, type SaleRecord } from "./saleRecord";

export const TURNOVER_PAYMENT_LABELS = ["Nakit", "Kredi Kartı", "Online", "Yemek Kartı", "QR Ödeme", "Cari Hesap"] as const;

const PAYMENT_LABEL: Readonly<Record<string, string>> = {
  cash: "Nakit",
  card: "Kredi Kartı",
  online: "Online",
  meal: "Yemek Kartı",
  qr: "QR Ödeme",
  cari: "Cari Hesap",
};
const CHANNEL: Readonly<Record<SaleRecord["source"], string>> = { table: "Adisyon", quick: "Hızlı Satış", package: "Paket Servis" };

export interface TurnoverRow {
  id: string;
  time: string;
  branch: string;
  hall: string;
  channel: string;
  staff: string;
  payments: Array<{ label: string; amountMinor: number }>;
  lines: Array<{ product: string; category: string; qty: number; netMinor: number }>;
  grossMinor: number;
  discountMinor: number;
  refundMinor: number;
  netMinor: number;
}

export function turnoverRow(sale: SaleRecord, branches: readonly BranchAccess[]): TurnoverRow {
  const refund = isRefund(sale);
  const nets = refund ? [] : lineNetsMinor(sale);
  const grossMinor = refund ? 0 : sale.grossMinor;
  const discountMinor = refund ? 0 : sale.discountMinor;
  const refundMinor = refund ? sale.paidMinor : 0;
  return {
    id: receiptNumber(sale),
    time: soldLocal(sale).slice(0, 16),
    branch: branchNameFor(sale.branchId, branches),
    hall: sale.salonName || "—",
    channel: CHANNEL[sale.source],
    staff: sale.closedBy || sale.openedBy || "Belirsiz",
    payments: sale.payments.map((p) => ({ label: PAYMENT_LABEL[p.class] ?? "Yemek Kartı", amountMinor: refund ? -p.amountMinor : p.amountMinor })),
    lines: refund ? [] : sale.lines.map((l, i) => ({ product: l.name, category: l.categoryName, qty: l.qty, netMinor: nets[i] })),
    grossMinor,
    discountMinor,
    refundMinor,
    netMinor: grossMinor - discountMinor - refundMinor,
  };
}

export interface TurnoverFilter {
  period: Pick<ReportPeriod, "from" | "to">;
  branch: string;
  hall: string;
  payment: string;
  channel: string;
  staff: string;
  search: string;
}

export const turnoverChoices = (rows: readonly TurnoverRow[]) => ({
  branches: distinctSorted(rows.map((r) => r.branch)),
  halls: distinctSorted(rows.map((r) => r.hall)),
  payments: distinctSorted(rows.flatMap((r) => r.payments.map((p) => p.label))),
  channels: distinctSorted(rows.map((r) => r.channel)),
  staff: distinctSorted(rows.map((r) => r.staff)),
});

export function listTurnover(rows: readonly TurnoverRow[], f: TurnoverFilter): TurnoverRow[] {
  return rows.filter(
    (r) =>
      inPeriod(r.time, f.period) &&
      (f.branch === "" || r.branch === f.branch) &&
      (f.hall === "" || r.hall === f.hall) &&
      (f.payment === "" || r.payments.some((p) => p.label === f.payment)) &&
      (f.channel === "" || r.channel === f.channel) &&
      (f.staff === "" || r.staff === f.staff) &&
      matchesSearch(f.search, [r.id, r.staff, r.branch, ...r.lines.flatMap((l) => [l.product, l.category])]),
  );
}

interface Group {
  label: string;
  amountMinor: number;
  count: number;
}

function grouped(entries: Iterable<[string, number, number]>): Group[] {
  const map = new Map<string, Group>();
  for (const [label, amountMinor, count] of entries) {
    const g = map.get(label) ?? { label, amountMinor: 0, count: 0 };
    g.amountMinor += amountMinor;
    g.count += count;
    map.set(label, g);
  }
  return [...map.values()].sort((a, b) => b.amountMinor - a.amountMinor);
}

export function turnoverFigures(rows: readonly TurnoverRow[]) {
  const sum = (pick: (r: TurnoverRow) => number) => rows.reduce((s, r) => s + pick(r), 0);
  const netMinor = sum((r) => r.netMinor);
  const hourly = Array.from({ length: 24 }, (_, hour) => ({ hour, amountMinor: 0, count: 0 }));
  for (const r of rows) {
    const h = hourly[Number(r.time.slice(11, 13))];
    h.amountMinor += r.netMinor;
    h.count += 1;
  }
  const hours = chartHours((h) => hourly[h].count > 0).map((h) => hourly[h]);
  const payments = TURNOVER_PAYMENT_LABELS.map((label) => {
    const entries = rows.flatMap((r) => r.payments.filter((p) => p.label === label));
    return { label, amountMinor: entries.reduce((s, p) => s + p.amountMinor, 0), count: entries.length };
  });
  const lines = rows.flatMap((r) => r.lines);
  return {
    grossMinor: sum((r) => r.grossMinor),
    discountMinor: sum((r) => r.discountMinor),
    refundMinor: sum((r) => r.refundMinor),
    netMinor,
    count: rows.length,
    hours,
    payments,
    channels: grouped(rows.map((r) => [r.channel, r.netMinor, 1])),
    staff: grouped(rows.map((r) => [r.staff, r.netMinor, 1])),
    categories: grouped(lines.map((l) => [l.category || "—", l.netMinor, l.qty])),
    products: grouped(lines.map((l) => [l.product || "—", l.netMinor, l.qty])),
  };
}

/** "Saatlik Ciro Dökümü": the hours with rows, by hour or by net, with their share of the net total. */
export function hourlyBreakdown(rows: readonly TurnoverRow[], byAmount: boolean) {
  const { hours, netMinor } = turnoverFigures(rows);
  const withRows = hours.filter((h) => h.count > 0).map((h) => ({
    range: `${String(h.hour).padStart(2, "0")}:00 – ${String(h.hour + 1).padStart(2, "0")}:00`,
    count: h.count,
    amountMinor: h.amountMinor,
    averageMinor: ratio(h.amountMinor, h.count),
    share: percentText(h.amountMinor, netMinor),
  }));
  return byAmount ? withRows.sort((a, b) => b.amountMinor - a.amountMinor) : withRows;
}

export const turnoverCsvName = (today: string): string => `VELMOR_POS_Gunluk_Ciro_${today}.csv`;

export function turnoverCsv(rows: readonly TurnoverRow[]): string {
  return csvText(
    ["Tarih", "Saat", "İşlem No", "Şube", "Salon", "Satış Türü", "Ödeme Türü", "Personel", "Ürün Adedi", "Brüt Satış", "İndirim", "İade", "Net Ciro"],
    rows.map((r) => [
      shownDate(r.time),
      r.time.slice(11, 16),
      r.id,
      r.branch,
      r.hall,
      r.channel,
      r.payments.map((p) => p.label).join(" + "),
      r.staff,
      num(r.lines.reduce((s, l) => s + l.qty, 0), null),
      num(r.grossMinor / 100),
      num(r.discountMinor / 100),
      num(r.refundMinor / 100),
      num(r.netMinor / 100),
    ]),
  );
}
