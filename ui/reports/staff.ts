// "Personel Raporu": table and quick sales credited line by line to whoever
// added them; delivery sales and refunds belong to nobody here.
import { csvText, num } from "./csv";
import { matchesSearch, roundLira } from "./figures";
import { isRefund, lineNetsMinor, type SaleRecord } from "./saleRecord";

export interface StaffRow {
  name: string;
  actions: number;
  products: number;
  tickets: number;
  sales: number;
  cancelledQty: number;
  cancelledAmount: number;
  mainHall: string;
  halls: string[];
  net: number;
}

interface Tally {
  actions: number;
  products: number;
  tickets: Set<string>;
  salesMinor: number;
  cancelledQty: number;
  cancelledMinor: number;
  halls: Map<string, number>;
}

const hallOf = (sale: SaleRecord): string => (sale.source === "quick" ? "Hızlı Satış" : sale.salonName || "—");

export function staffRows(sales: readonly SaleRecord[]): StaffRow[] {
  const people = new Map<string, Tally>();
  const tally = (name: string): Tally => {
    let t = people.get(name);
    if (!t) {
      t = { actions: 0, products: 0, tickets: new Set(), salesMinor: 0, cancelledQty: 0, cancelledMinor: 0, halls: new Map() };
      people.set(name, t);
    }
    return t;
  };
  for (const sale of sales) {
    if (isRefund(sale) || sale.source === "package") continue;
    const nets = lineNetsMinor(sale);
    const hall = hallOf(sale);
    const seen = new Set<string>();
    sale.lines.forEach((line, i) => {
      const name = line.addedBy || sale.closedBy || "Belirsiz";
      const t = tally(name);
      t.actions += 1;
      t.products += line.qty;
      t.salesMinor += nets[i];
      t.tickets.add(sale.id);
      if (!seen.has(name)) {
        seen.add(name);
        t.halls.set(hall, (t.halls.get(hall) ?? 0) + 1);
      }
    });
    for (const item of sale.cancelled) {
      const t = tally(item.by || "Belirsiz");
      t.cancelledQty += item.qty;
      t.cancelledMinor += Math.round(item.qty * item.unitMinor);
    }
  }
  return [...people].map(([name, t]) => {
    const halls = [...t.halls].sort((a, b) => b[1] - a[1]);
    const sales = roundLira(t.salesMinor / 100);
    const cancelledAmount = roundLira(t.cancelledMinor / 100);
    return {
      name,
      actions: t.actions,
      products: t.products,
      tickets: t.tickets.size,
      sales,
      cancelledQty: t.cancelledQty,
      cancelledAmount,
      mainHall: halls[0]?.[0] ?? "—",
      halls: halls.map(([h]) => h),
      net: roundLira(sales - cancelledAmount),
    };
  });
}

export type StaffSortKey = "name" | "actions" | "products" | "tickets" | "sales" | "cancelledAmount" | "net";

export function listStaff(rows: readonly StaffRow[], person: string, hall: string, search: string, sort: { key: StaffSortKey; descending: boolean }): StaffRow[] {
  const listed = rows.filter((r) => (person === "" || r.name === person) && (hall === "" || r.halls.includes(hall)) && matchesSearch(search, [r.name]));
  const dir = sort.descending ? -1 : 1;
  return listed.sort((a, b) =>
    sort.key === "name" ? dir * a.name.localeCompare(b.name, "tr-TR") : dir * ((a[sort.key] as number) - (b[sort.key] as number)),
  );
}

export function staffTotals(rows: readonly StaffRow[]) {
  const sum = (pick: (r: StaffRow) => number) => rows.reduce((s, r) => s + pick(r), 0);
  return {
    people: rows.length,
    actions: sum((r) => r.actions),
    products: sum((r) => r.products),
    tickets: sum((r) => r.tickets),
    sales: roundLira(sum((r) => r.sales)),
    cancelledQty: sum((r) => r.cancelledQty),
    cancelledAmount: roundLira(sum((r) => r.cancelledAmount)),
    net: roundLira(sum((r) => r.net)),
  };
}

export const STAFF_CSV_NAME = "VELMOR_POS_Personel_Raporu.csv";

export function staffCsv(rows: readonly StaffRow[]): string {
  return csvText(
    ["Personel", "Personel Kodu", "Salon", "Ürün Ekleme İşlemi", "Eklenen Ürün Adedi", "İşlem Yapılan Masa", "Ürün Satış Tutarı", "İptal Edilen Ürün Adedi", "İptal/İade Tutarı", "Net Satış Tutarı"],
    rows.map((r) => [r.name, r.name, r.mainHall, num(r.actions, null), num(r.products, null), num(r.tickets, null), num(r.sales), num(r.cancelledQty, null), num(r.cancelledAmount), num(r.net)]),
  );
}
