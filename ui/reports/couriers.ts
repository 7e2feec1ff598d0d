// "Kurye Raporu": per-courier figures. No server call provides them yet, so
// the report lists no couriers; the rules below are what a source will feed.
import { csvText, num } from "./csv";
import { matchesSearch, ratio } from "./figures";

export type CourierStatus = "Müsait" | "Meşgul" | "Molada" | "Offline" | "Kaza";
export const COURIER_STATUSES: readonly CourierStatus[] = ["Müsait", "Meşgul", "Molada", "Offline", "Kaza"];

export interface CourierRow {
  name: string;
  phone: string;
  plate: string;
  company: string;
  branch: string;
  status: CourierStatus;
  assigned: number;
  delivered: number;
  cancelled: number;
  averageMinutes: number;
  carriedMinor: number;
}

/** delivered ÷ (delivered + cancelled) × 100, 0 when both are 0. */
export const successRate = (r: Pick<CourierRow, "delivered" | "cancelled">): number => ratio(r.delivered, r.delivered + r.cancelled) * 100;

export interface CourierFilter {
  branch: string;
  company: string;
  status: string;
  search: string;
}

export function listCouriers(rows: readonly CourierRow[], f: CourierFilter): CourierRow[] {
  return rows.filter(
    (r) =>
      (f.branch === "" || r.branch === f.branch) &&
      (f.company === "" || r.company === f.company) &&
      (f.status === "" || r.status === f.status) &&
      matchesSearch(f.search, [r.name, r.phone, r.plate]),
  );
}

export function courierCards(rows: readonly CourierRow[]) {
  const delivered = rows.reduce((s, r) => s + r.delivered, 0);
  return {
    assigned: rows.reduce((s, r) => s + r.assigned, 0),
    delivered,
    cancelled: rows.reduce((s, r) => s + r.cancelled, 0),
    // Weighted by delivered orders.
    averageMinutes: ratio(rows.reduce((s, r) => s + r.averageMinutes * r.delivered, 0), delivered),
  };
}

export const COURIER_CSV_NAME = "VELMOR_POS_Kurye_Raporu.csv";

export function courierCsv(rows: readonly CourierRow[]): string {
  return csvText(
    ["Kurye", "Telefon", "Plaka", "Kurye Firması", "Şube", "Durum", "Atanan", "Teslim", "İptal", "Ortalama Süre (dk)", "Taşınan Sipariş Tutarı (TL)"],
    rows.map((r) => [r.name, r.phone, r.plate, r.company, r.branch, r.status, num(r.assigned, null), num(r.delivered, null), num(r.cancelled, null), num(r.averageMinutes, null), num(r.carriedMinor / 100, null)]),
  );
}
