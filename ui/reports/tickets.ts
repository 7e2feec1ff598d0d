// "Masa Adisyon Raporu": closed table tickets from the table sales.
import { csvText, num } from "./csv";
import { distinctSorted, matchesSearch, ratio, roundLira } from "./figures";
import { localTextOf } from "./period";
import { paymentTypeLabel, receiptNumber, soldLocal, type SaleRecord } from "./saleRecord";

export interface TicketProduct {
  name: string;
  qty: number;
  unit: number;
  addedBy: string;
  addedAt: string;
  cancelled: boolean;
}

export interface TicketRow {
  id: string;
  number: string;
  table: string;
  hall: string;
  opened: string;
  closed: string;
  customer: string;
  guests: number | null;
  openedBy: string;
  closedBy: string;
  payment: string;
  discount: number;
  products: TicketProduct[];
  amount: number;
  minutes: number;
}

/** The table name without a leading hall name and " / ". */
export function tableLabel(tableName: string, salonName: string): string {
  if (tableName === "") return "—";
  if (salonName !== "" && tableName.startsWith(`${salonName} / `)) return tableName.slice(salonName.length + 3) || "—";
  return tableName;
}

/** "1 sa 35 dk" from 60 minutes on, else "35 dk". */
export function tableTimeText(minutes: number): string {
  return minutes >= 60 ? `${Math.floor(minutes / 60)} sa ${minutes % 60} dk` : `${minutes} dk`;
}

export function ticketRow(sale: SaleRecord): TicketRow {
  const closed = soldLocal(sale);
  const opened = localTextOf(sale.openedAt) || closed;
  const methodNames = [...new Set(sale.payments.map((p) => p.name).filter(Boolean))];
  const products: TicketProduct[] = [
    ...sale.lines.map((l) => ({
      name: l.portion ? `${l.name} (${l.portion})` : l.name,
      qty: l.qty,
      unit: l.unitMinor / 100,
      addedBy: l.addedBy || "Belirsiz",
      addedAt: localTextOf(l.addedAt).slice(11, 16) || "—",
      cancelled: false,
    })),
    ...sale.cancelled.map((c) => ({
      name: c.name,
      qty: c.qty,
      unit: c.unitMinor / 100,
      addedBy: c.by || "Belirsiz",
      addedAt: localTextOf(c.at).slice(11, 16) || "—",
      cancelled: true,
    })),
  ];
  const keptMinor = sale.lines.reduce((s, l) => s + Math.round(l.qty * l.unitMinor), 0);
  const openedMs = Date.parse(sale.openedAt);
  const closedMs = Date.parse(sale.soldAt);
  const minutes = Number.isFinite(openedMs) ? Math.max(0, Math.round((closedMs - openedMs) / 60000)) : 0;
  return {
    id: sale.id,
    number: receiptNumber(sale),
    table: tableLabel(sale.tableName, sale.salonName),
    hall: sale.salonName || "—",
    opened,
    closed,
    customer: sale.customerName || "—",
    guests: sale.guests,
    openedBy: sale.openedBy || "—",
    closedBy: sale.closedBy,
    payment: methodNames.length ? methodNames.join(" + ") : paymentTypeLabel(sale),
    discount: sale.discountMinor / 100,
    products,
    amount: roundLira(Math.max(0, keptMinor - sale.discountMinor) / 100),
    minutes,
  };
}

/** Table sales only; refunds are not tickets. */
export const ticketRows = (sales: readonly SaleRecord[]): TicketRow[] =>
  sales.filter((s) => s.source === "table" && s.kind === "SALE").map(ticketRow);

export interface TicketFilter {
  hall: string;
  table: string;
  person: string;
  payment: string;
  search: string;
}

export const ticketChoices = (rows: readonly TicketRow[]) => ({
  halls: distinctSorted(rows.map((r) => r.hall)),
  tables: distinctSorted(rows.map((r) => r.table)),
  people: distinctSorted(rows.flatMap((r) => [r.openedBy, r.closedBy, ...r.products.filter((p) => !p.cancelled).map((p) => p.addedBy)]).filter((p) => p !== "—")),
  payments: distinctSorted(rows.flatMap((r) => r.payment.split(" + "))),
});

export function listTickets(rows: readonly TicketRow[], f: TicketFilter): TicketRow[] {
  return rows
    .filter(
      (r) =>
        (f.hall === "" || r.hall === f.hall) &&
        (f.table === "" || r.table === f.table) &&
        (f.person === "" || r.openedBy === f.person || r.closedBy === f.person || r.products.some((p) => !p.cancelled && p.addedBy === f.person)) &&
        (f.payment === "" || r.payment.split(" + ").includes(f.payment)) &&
        matchesSearch(f.search, [r.table, r.number, r.customer, ...r.products.map((p) => p.name)]),
    )
    .sort((a, b) => b.opened.localeCompare(a.opened));
}

export function ticketCards(rows: readonly TicketRow[]) {
  const total = roundLira(rows.reduce((s, r) => s + r.amount, 0));
  return { count: rows.length, total, average: ratio(total, rows.length), averageMinutes: Math.round(ratio(rows.reduce((s, r) => s + r.minutes, 0), rows.length)) };
}

/** Per adder: products added, their amount before discount and the share of the ticket. */
export function waiterShares(row: TicketRow) {
  const kept = row.products.filter((p) => !p.cancelled);
  const total = kept.reduce((s, p) => s + p.qty * p.unit, 0);
  const by = new Map<string, { name: string; qty: number; amount: number }>();
  for (const p of kept) {
    const entry = by.get(p.addedBy) ?? { name: p.addedBy, qty: 0, amount: 0 };
    entry.qty += p.qty;
    entry.amount = roundLira(entry.amount + p.qty * p.unit);
    by.set(p.addedBy, entry);
  }
  return [...by.values()].map((e) => ({ ...e, share: ratio(e.amount, total) * 100 }));
}

export const TICKET_CSV_NAME = "masa-adisyon-raporu.csv";

export function ticketCsv(rows: readonly TicketRow[]): string {
  return csvText(
    ["Adisyon No", "Masa", "Salon", "Açılış", "Kapanış", "Müşteri", "Kişi", "Ürün Adedi", "Tutar", "Ödeme", "Masayı Açan", "Masayı Kapatan"],
    rows.map((r) => [
      r.number,
      r.table,
      r.hall,
      r.opened.slice(0, 16).replace("T", " "),
      r.closed.slice(0, 16).replace("T", " "),
      r.customer,
      r.guests === null ? "" : num(r.guests, null),
      num(r.products.filter((p) => !p.cancelled).reduce((s, p) => s + p.qty, 0), null),
      num(r.amount, null),
      r.payment,
      r.openedBy,
      r.closedBy || "—",
    ]),
  );
}
