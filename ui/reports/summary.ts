// The "Genel Rapor" figures summed by the server: one group per branch id and set of
// payment classes, so the overview's branch and payment filters pick groups and add
// them up instead of asking again. The server reads each sale by the rules of
// overview.ts; one shared fixture holds the two to the same figures.
import type { BranchAccess } from "../core/session";
import { cleanText, isRecord } from "../core/storage";
import { OVERVIEW_CLASSES, rankedByAmount, type Overview, type OverviewClass, type OverviewFilter, type Ranked } from "./overview";
import { branchNameFor } from "./saleRecord";

/** The overview's figures of one branch id and set of payment classes. */
export interface SummaryGroup extends Overview {
  branchId: string;
  /** The overview classes its sales' payments have (none for sales without payments). */
  classes: OverviewClass[];
}

export interface SalesSummary {
  groups: SummaryGroup[];
}

const list = (value: unknown): unknown[] => (Array.isArray(value) ? value : []);
/** Sums may be negative (refunds). */
const whole = (value: unknown): number => (typeof value === "number" && Number.isSafeInteger(value) ? value : 0);
const amount = (value: unknown): number => (typeof value === "number" && Number.isFinite(value) && value > 0 ? value : 0);
const CLASS_KEYS = OVERVIEW_CLASSES.map(([cls]) => cls);
const isClass = (value: unknown): value is OverviewClass => CLASS_KEYS.includes(value as OverviewClass);

function normalizeRanked(raw: unknown): Ranked | null {
  if (!isRecord(raw) || typeof raw.name !== "string") return null;
  return { name: cleanText(raw.name, 200), qty: amount(raw.qty), amountMinor: whole(raw.amountMinor) };
}

const rankedList = (value: unknown): Ranked[] => list(value).map(normalizeRanked).filter((r): r is Ranked => r !== null);

function normalizeGroup(raw: unknown): SummaryGroup | null {
  if (!isRecord(raw)) return null;
  const byClass = isRecord(raw.byClass) ? raw.byClass : {};
  const hours = list(raw.hours)
    .filter(isRecord)
    .map((h) => ({ hour: whole(h.hour), amountMinor: whole(h.amountMinor), count: whole(h.count) }))
    .filter((h) => h.hour >= 0 && h.hour <= 23);
  return {
    branchId: typeof raw.branchId === "string" ? cleanText(raw.branchId, 80) : "",
    classes: list(raw.classes).filter(isClass),
    totalMinor: whole(raw.totalMinor),
    count: whole(raw.count),
    items: amount(raw.items),
    hours,
    byClass: Object.fromEntries(CLASS_KEYS.map((cls) => [cls, whole(byClass[cls])])) as Record<OverviewClass, number>,
    products: rankedList(raw.products),
    categories: rankedList(raw.categories),
    tables: rankedList(raw.tables),
  };
}

/** The answer of the summary call; anything unreadable counts as no sales. */
export function normalizeSummary(body: unknown): SalesSummary {
  const groups = isRecord(body) ? list(body.groups).map(normalizeGroup) : [];
  return { groups: groups.filter((g): g is SummaryGroup => g !== null) };
}

function addInto(map: Map<string, Ranked>, rows: readonly Ranked[]) {
  for (const r of rows) {
    const entry = map.get(r.name) ?? { name: r.name, qty: 0, amountMinor: 0 };
    entry.qty += r.qty;
    entry.amountMinor += r.amountMinor;
    map.set(r.name, entry);
  }
}

/** The overview of the groups that pass the branch (by name, as for records) and payment filters. */
export function overviewOfSummary(summary: SalesSummary, filter: Omit<OverviewFilter, "period">, branches: readonly BranchAccess[]): Overview {
  const hours = Array.from({ length: 24 }, (_, hour) => ({ hour, amountMinor: 0, count: 0 }));
  const byClass: Record<OverviewClass, number> = { cash: 0, card: 0, online: 0, meal: 0, cari: 0 };
  const products = new Map<string, Ranked>();
  const categories = new Map<string, Ranked>();
  const tables = new Map<string, Ranked>();
  let totalMinor = 0;
  let count = 0;
  let items = 0;
  for (const g of summary.groups) {
    if (filter.branch !== "" && branchNameFor(g.branchId, branches) !== filter.branch) continue;
    if (filter.payClass !== "" && !g.classes.includes(filter.payClass)) continue;
    totalMinor += g.totalMinor;
    count += g.count;
    items += g.items;
    for (const h of g.hours) {
      hours[h.hour].amountMinor += h.amountMinor;
      hours[h.hour].count += h.count;
    }
    for (const cls of CLASS_KEYS) byClass[cls] += g.byClass[cls];
    addInto(products, g.products);
    addInto(categories, g.categories);
    addInto(tables, g.tables);
  }
  return { totalMinor, count, items, hours, byClass, products: rankedByAmount(products), categories: rankedByAmount(categories), tables: rankedByAmount(tables) };
}
