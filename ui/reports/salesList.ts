// "Satış Raporu": one row per sale or refund, its filters, cards and export.
import type { BranchAccess } from "../core/session";
import { csvText, num } from "./csv";
import { matchesSearch, ratio } from "./figures";
import { inPeriod, shownDateTime, type ReportPeriod } from "./period";
import {
  branchNameFor,
  isRefund,
  localHourMinute,
  paymentTypeLabel,
  receiptNumber,
  soldLocal,
  SOURCE_LABELS,
  type SaleRecord,
} from "./saleRecord";

export interface SalesRow {
  id: string;
  tarih: string;
  fisNo: string;
  satisTuru: string;
  masa: string;
  salon: string;
  sube: string;
  personel: string;
  odemeTuru: string;
  durum: string;
  musteriAdi: string;
  acan: string;
  source: SaleRecord["source"];
  urunler: Array<{ ad: string; adet: number; birimMinor: number }>;
  odemeler: Array<{ ad: string; tutarMinor: number }>;
  iptaller: Array<{ ad: string; adet: number; tutarMinor: number; kisi: string; saat: string }>;
  /** Σ qty × unit price; 0 for a refund, whose lines are not a sale. */
  araToplamMinor: number;
  indirimMinor: number;
  /** Subtotal − discount, or −paid for a refund. */
  netMinor: number;
}

export function salesRow(sale: SaleRecord, branches: readonly BranchAccess[]): SalesRow {
  const refund = isRefund(sale);
  const urunler = sale.lines.map((l) => ({ ad: l.portion ? `${l.name} (${l.portion})` : l.name, adet: l.qty, birimMinor: l.unitMinor }));
  const araToplamMinor = refund ? 0 : urunler.reduce((sum, u) => sum + Math.round(u.adet * u.birimMinor), 0);
  const indirimMinor = refund ? 0 : sale.discountMinor;
  return {
    id: sale.id,
    tarih: soldLocal(sale),
    fisNo: receiptNumber(sale),
    satisTuru: SOURCE_LABELS[sale.source],
    masa: sale.tableName,
    salon: sale.salonName,
    sube: branchNameFor(sale.branchId, branches),
    personel: sale.closedBy || sale.openedBy,
    odemeTuru: paymentTypeLabel(sale),
    durum: refund ? "İade Edildi" : "Tamamlandı",
    musteriAdi: sale.customerName,
    acan: sale.openedBy,
    source: sale.source,
    urunler,
    odemeler: sale.payments.map((p) => ({ ad: p.name, tutarMinor: p.amountMinor })),
    iptaller: sale.cancelled.map((c) => ({ ad: c.name, adet: c.qty, tutarMinor: Math.round(c.qty * c.unitMinor), kisi: c.by, saat: localHourMinute(c.at) })),
    araToplamMinor,
    indirimMinor,
    netMinor: refund ? -sale.paidMinor : araToplamMinor - indirimMinor,
  };
}

export const SALES_PAYMENT_FILTERS = ["Kredi Kartı", "Nakit", "Online Ödeme", "Yemek Kartı", "Cari Hesap", "Karma", "Belirtilmedi"];

export interface SalesFilter {
  period: Pick<ReportPeriod, "from" | "to">;
  payment: string;
  branch: string;
  /** Trimmed, Turkish lower case. */
  search: string;
  newestFirst: boolean;
}

export function listSalesRows(rows: readonly SalesRow[], filter: SalesFilter): SalesRow[] {
  const listed = rows.filter(
    (row) =>
      inPeriod(row.tarih, filter.period) &&
      (filter.payment === "" || row.odemeTuru === filter.payment) &&
      (filter.branch === "" || row.sube === filter.branch) &&
      matchesSearch(filter.search, [row.fisNo, row.masa, row.satisTuru, row.odemeTuru, row.personel, row.musteriAdi, ...row.urunler.map((u) => u.ad)]),
  );
  return listed.sort((a, b) => (filter.newestFirst ? b.tarih.localeCompare(a.tarih) : a.tarih.localeCompare(b.tarih)));
}

/** The business's branch names, then any other names found in the rows. */
export function salesBranchChoices(rows: readonly SalesRow[], branches: readonly BranchAccess[]): string[] {
  const names = branches.map((b) => b.name);
  for (const row of rows) if (!names.includes(row.sube)) names.push(row.sube);
  return names;
}

export function salesCards(rows: readonly SalesRow[]) {
  const totalMinor = rows.reduce((sum, r) => sum + r.netMinor, 0);
  return {
    totalMinor,
    count: rows.length,
    averageMinor: ratio(totalMinor, rows.length),
    discountMinor: rows.reduce((sum, r) => sum + r.indirimMinor, 0),
  };
}

export const SALES_CSV_NAME = "velmor-pos-satis-raporu.csv";

export function salesCsv(rows: readonly SalesRow[]): string {
  return csvText(
    ["Tarih", "Fiş No", "Sipariş Türü", "Masa", "Şube", "Ödeme Türü", "Ara Toplam", "İndirim", "Net Tutar", "Durum"],
    rows.map((r) => [
      shownDateTime(r.tarih),
      r.fisNo,
      r.satisTuru,
      r.masa,
      r.sube,
      r.odemeTuru,
      num(r.araToplamMinor / 100, null),
      num(r.indirimMinor / 100, null),
      num(r.netMinor / 100, null),
      r.durum,
    ]),
  );
}
