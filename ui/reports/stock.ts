// "Stok Raporu": the stock book's cards and movements as report rows.
import { isRecord } from "../core/storage";
import { csvText, num } from "./csv";
import { matchesSearch, roundLira } from "./figures";
import { localTextOf } from "./period";

const STOCK_UNITS = ["kg", "g", "lt", "ml", "adet"];

export interface StockItem {
  id: string;
  name: string;
  group: string;
  unit: string;
  kind: string;
  qty: number;
  min: number;
  unitCost: number;
}

export interface StockMovement {
  id: string;
  itemId: string;
  type: string;
  qty: number;
  note: string;
  createdAt: string;
  employee: string;
  sourceRef: string;
}

export interface StockBook {
  items: StockItem[];
  movements: StockMovement[];
}

const str = (v: unknown, max = 200): string => (typeof v === "string" ? v.trim().slice(0, max) : typeof v === "number" ? String(v) : "");
const finite = (v: unknown): number => (typeof v === "number" && Number.isFinite(v) ? v : 0);

/** The report's part of the stock book; cards in other units and unreadable entries are left out. */
export function normalizeStockBook(body: unknown): StockBook {
  const record = isRecord(body) ? body : {};
  const items = (Array.isArray(record.items) ? record.items : []).flatMap((raw): StockItem[] => {
    if (!isRecord(raw) || str(raw.id) === "" || !STOCK_UNITS.includes(str(raw.unit))) return [];
    return [{ id: str(raw.id, 80), name: str(raw.name), group: str(raw.group, 120) || "Diğer", unit: str(raw.unit), kind: str(raw.kind, 20) === "adetli" ? "adetli" : "malzeme", qty: finite(raw.qty), min: finite(raw.min), unitCost: finite(raw.unitCost) }];
  });
  const movements = (Array.isArray(record.movements) ? record.movements : []).flatMap((raw): StockMovement[] => {
    if (!isRecord(raw) || str(raw.itemId) === "") return [];
    return [{ id: str(raw.id, 80), itemId: str(raw.itemId, 80), type: str(raw.type, 40), qty: finite(raw.qty), note: str(raw.note), createdAt: str(raw.createdAt, 40), employee: str(raw.employee, 120), sourceRef: str(raw.sourceRef, 120) }];
  });
  return { items, movements };
}

export type StockStatus = "Stok Yok" | "Kritik" | "Azaldı" | "Normal";
export const STOCK_STATUSES: readonly StockStatus[] = ["Stok Yok", "Kritik", "Azaldı", "Normal"];

export function stockStatus(qty: number, min: number): StockStatus {
  if (qty <= 0) return "Stok Yok";
  if (qty <= min) return "Kritik";
  if (qty <= 1.5 * min) return "Azaldı";
  return "Normal";
}

export interface StockRow {
  id: string;
  code: string;
  name: string;
  category: string;
  warehouse: string;
  kind: string;
  unit: string;
  qty: number;
  min: number;
  unitCost: number;
  value: number;
  status: StockStatus;
  lastIn: string;
  lastOut: string;
}

type MovementKind = "Satış Tüketimi" | "Giriş" | "İade" | "Sayım" | "Çıkış";

export function movementKind(m: Pick<StockMovement, "type" | "note">): MovementKind {
  const type = m.type.toLocaleLowerCase("tr-TR");
  if (type === "giriş" || type === "giris") return "Giriş";
  if (type === "iade") return "İade";
  if (type === "sayım" || type === "sayim") return "Sayım";
  return m.note === "Satış tüketimi" ? "Satış Tüketimi" : "Çıkış";
}

const outgoing = (kind: MovementKind) => kind === "Çıkış" || kind === "Satış Tüketimi";

export interface MovementRow {
  id: string;
  time: string;
  code: string;
  item: string;
  unit: string;
  kind: MovementKind;
  qty: number;
  staff: string;
  source: string;
}

export const stockCode = (id: string): string => id.slice(0, 8).toLocaleUpperCase("tr-TR");

export function stockRows(book: StockBook, warehouse: string): StockRow[] {
  const last = new Map<string, { in: string; out: string }>();
  for (const m of book.movements) {
    const kind = movementKind(m);
    const entry = last.get(m.itemId) ?? { in: "", out: "" };
    const time = localTextOf(m.createdAt);
    if (kind === "Giriş" && time > entry.in) entry.in = time;
    if (outgoing(kind) && time > entry.out) entry.out = time;
    last.set(m.itemId, entry);
  }
  return book.items.map((item) => ({
    id: item.id,
    code: stockCode(item.id),
    name: item.name,
    category: item.group,
    warehouse,
    kind: item.kind,
    unit: item.unit,
    qty: item.qty,
    min: item.min,
    unitCost: item.unitCost,
    value: roundLira(item.qty * item.unitCost),
    status: stockStatus(item.qty, item.min),
    lastIn: last.get(item.id)?.in ?? "",
    lastOut: last.get(item.id)?.out ?? "",
  }));
}

export function movementRows(book: StockBook, warehouse: string): MovementRow[] {
  const items = new Map(book.items.map((i) => [i.id, i]));
  return book.movements
    .map((m) => {
      const kind = movementKind(m);
      const item = items.get(m.itemId);
      return {
        id: m.id,
        time: localTextOf(m.createdAt),
        code: stockCode(m.itemId),
        item: item?.name ?? m.itemId,
        unit: item?.unit ?? "",
        kind,
        qty: outgoing(kind) ? -Math.abs(m.qty) : m.qty,
        staff: m.employee || "Sistem",
        source: [m.note, m.sourceRef, warehouse].filter(Boolean).join(" · "),
      };
    })
    .sort((a, b) => b.time.localeCompare(a.time));
}

export interface StockFilter {
  category: string;
  warehouse: string;
  kind: "" | "malzeme" | "adetli";
  status: StockStatus | "";
  search: string;
  sort: "name" | "qty" | "value";
  criticalOnly: boolean;
}

export function listStock(rows: readonly StockRow[], f: StockFilter): StockRow[] {
  const listed = rows.filter(
    (r) =>
      (f.category === "" || r.category === f.category) &&
      (f.warehouse === "" || r.warehouse === f.warehouse) &&
      (f.kind === "" || r.kind === f.kind) &&
      (f.status === "" || r.status === f.status) &&
      (!f.criticalOnly || r.status !== "Normal") &&
      matchesSearch(f.search, [r.name, r.code]),
  );
  if (f.sort === "qty") return listed.sort((a, b) => a.qty - b.qty);
  if (f.sort === "value") return listed.sort((a, b) => b.value - a.value);
  return listed.sort((a, b) => a.name.localeCompare(b.name, "tr-TR"));
}

/** "Kategori Özeti": per category the items, value, low items and share of the value, largest first. */
export function categorySummary(rows: readonly StockRow[]) {
  const total = rows.reduce((s, r) => s + r.value, 0);
  const map = new Map<string, { category: string; items: number; value: number; low: number }>();
  for (const r of rows) {
    const e = map.get(r.category) ?? { category: r.category, items: 0, value: 0, low: 0 };
    e.items += 1;
    e.value = roundLira(e.value + r.value);
    if (r.status !== "Normal") e.low += 1;
    map.set(r.category, e);
  }
  return [...map.values()].sort((a, b) => b.value - a.value).map((e) => ({ ...e, share: total === 0 ? 0 : (e.value / total) * 100 }));
}

export const STOCK_CSV_NAME = "stok-raporu.csv";
export const MOVEMENTS_CSV_NAME = "stok-hareketleri.csv";

export function stockCsv(rows: readonly StockRow[]): string {
  return csvText(
    ["Stok Kodu", "Ürün / Malzeme", "Kategori", "Depo", "Birim", "Kalan Stok", "Minimum", "Maksimum", "Birim Maliyet", "Stok Değeri", "Durum"],
    rows.map((r) => [r.code, r.name, r.category, r.warehouse, r.unit, num(r.qty, null), num(r.min, null), "", num(r.unitCost, null), num(r.value, null), r.status]),
  );
}

export function movementsCsv(rows: readonly MovementRow[]): string {
  return csvText(
    ["Tarih", "Stok Kodu", "Ürün", "İşlem", "Miktar", "Birim", "Kaynak", "Personel"],
    rows.map((r) => [r.time.slice(0, 16).replace("T", " "), r.code, r.item, r.kind, num(r.qty, null), r.unit, r.source, r.staff]),
  );
}
