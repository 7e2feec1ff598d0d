// "Genel Rapor": totals, hours, payment classes and the top products,
// categories and tables of the sales in a period. The screen shows the server's
// sums of these figures (summary.ts); this derivation over the records is the rule
// they are held to.
import type { BranchAccess } from "../core/session";
import { inPeriod, type ReportPeriod } from "./period";
import { branchNameFor, isRefund, lineNetsMinor, saleNetMinor, soldLocal, type SaleRecord } from "./saleRecord";

export type OverviewClass = "cash" | "card" | "online" | "meal" | "cari";

export const OVERVIEW_CLASSES: ReadonlyArray<[OverviewClass, string]> = [
  ["cash", "Nakit"],
  ["card", "Kredi Kartı"],
  ["online", "Online Ödeme"],
  ["meal", "Yemek Kartı"],
  ["cari", "Cari Hesap"],
];

/** QR and unknown classes count as meal cards in this report. */
export function overviewClass(cls: string): OverviewClass {
  return cls === "cash" || cls === "card" || cls === "online" || cls === "cari" ? cls : "meal";
}

export interface OverviewFilter {
  period: Pick<ReportPeriod, "from" | "to">;
  /** Branch name, "" for all. */
  branch: string;
  payClass: OverviewClass | "";
}

export interface Ranked {
  name: string;
  qty: number;
  amountMinor: number;
}

export interface Overview {
  totalMinor: number;
  count: number;
  items: number;
  hours: Array<{ hour: number; amountMinor: number; count: number }>;
  byClass: Record<OverviewClass, number>;
  products: Ranked[];
  categories: Ranked[];
  tables: Ranked[];
}

function add(map: Map<string, Ranked>, name: string, qty: number, amountMinor: number) {
  const entry = map.get(name) ?? { name, qty: 0, amountMinor: 0 };
  entry.qty += qty;
  entry.amountMinor += amountMinor;
  map.set(name, entry);
}

/** Largest amount first; equal amounts by name, so the order never depends on the order of the sales. */
export const rankedByAmount = (map: Map<string, Ranked>): Ranked[] =>
  [...map.values()].sort((a, b) => b.amountMinor - a.amountMinor || (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));

export function overviewSales(sales: readonly SaleRecord[], filter: OverviewFilter, branches: readonly BranchAccess[]): SaleRecord[] {
  return sales.filter(
    (sale) =>
      inPeriod(soldLocal(sale), filter.period) &&
      (filter.branch === "" || branchNameFor(sale.branchId, branches) === filter.branch) &&
      (filter.payClass === "" || sale.payments.some((p) => overviewClass(p.class) === filter.payClass)),
  );
}

export function buildOverview(sales: readonly SaleRecord[], filter: OverviewFilter, branches: readonly BranchAccess[]): Overview {
  const hours = Array.from({ length: 24 }, (_, hour) => ({ hour, amountMinor: 0, count: 0 }));
  const byClass: Record<OverviewClass, number> = { cash: 0, card: 0, online: 0, meal: 0, cari: 0 };
  const products = new Map<string, Ranked>();
  const categories = new Map<string, Ranked>();
  const tables = new Map<string, Ranked>();
  let totalMinor = 0;
  let count = 0;
  let items = 0;
  for (const sale of overviewSales(sales, filter, branches)) {
    const net = saleNetMinor(sale);
    const hour = hours[Number(soldLocal(sale).slice(11, 13))];
    totalMinor += net;
    hour.amountMinor += net;
    const sign = isRefund(sale) ? -1 : 1;
    for (const p of sale.payments) byClass[overviewClass(p.class)] += sign * p.amountMinor;
    if (isRefund(sale)) continue;
    count += 1;
    hour.count += 1;
    const nets = lineNetsMinor(sale);
    sale.lines.forEach((line, i) => {
      items += line.qty;
      add(products, line.name || "—", line.qty, nets[i]);
      add(categories, line.categoryName || "Kategorisiz", line.qty, nets[i]);
    });
    if (sale.source === "table" && sale.tableName !== "") add(tables, sale.tableName, 1, net);
  }
  return { totalMinor, count, items, hours, byClass, products: rankedByAmount(products), categories: rankedByAmount(categories), tables: rankedByAmount(tables) };
}

/** The ring's slices: classes with a non-zero amount, negative amounts counted as 0 in the shares. */
export function classSlices(byClass: Record<OverviewClass, number>) {
  const positive = OVERVIEW_CLASSES.reduce((sum, [cls]) => sum + Math.max(0, byClass[cls]), 0);
  return OVERVIEW_CLASSES.filter(([cls]) => byClass[cls] !== 0).map(([cls, label]) => ({
    cls,
    label,
    amountMinor: byClass[cls],
    share: positive === 0 ? 0 : Math.max(0, byClass[cls]) / positive,
  }));
}
