// "Ürün Raporu" and "Kategori Raporu": line nets of the sales per product
// (per branch) and per category, joined with the catalog.
import type { BranchAccess } from "../core/session";
import type { Category, Product } from "../catalog/records";
import { csvText, num } from "./csv";
import { matchesSearch, ratio, roundLira } from "./figures";
import { branchNameFor, isRefund, lineNetsMinor, soldLocal, type SaleRecord } from "./saleRecord";

interface CatalogEntry {
  product: Product;
  category: Category;
}

function catalogIndex(catalog: readonly Category[]): Map<string, CatalogEntry> {
  const index = new Map<string, CatalogEntry>();
  for (const category of catalog) for (const product of category.products) index.set(product.id, { product, category });
  return index;
}

/** The first and last hour of the hourly bars. */
export const PRODUCT_HOURS = { first: 8, last: 23 };

export type StockState = "Takipsiz" | "Tükendi" | "Kritik" | "Azaldı" | "Normal";

export function productStockState(stock: number | null, minimum: number | null): StockState {
  if (stock === null) return "Takipsiz";
  if (stock <= 0) return "Tükendi";
  if (minimum === null || minimum <= 0) return "Normal";
  if (stock <= minimum) return "Kritik";
  if (stock <= 3 * minimum) return "Azaldı";
  return "Normal";
}

export interface ProductRow {
  key: string;
  productId: string;
  name: string;
  category: string;
  branch: string;
  code: string;
  barcode: string;
  qty: number;
  amount: number;
  stock: number | null;
  stockState: StockState;
  active: boolean;
  hourly: number[];
}

/** One row per branch and product; a line without a product id is its own product by name. */
export function productRows(sales: readonly SaleRecord[], catalog: readonly Category[], branches: readonly BranchAccess[]): ProductRow[] {
  const index = catalogIndex(catalog);
  const rows = new Map<string, ProductRow & { amountMinor: number }>();
  for (const sale of sales) {
    if (isRefund(sale)) continue;
    const branch = branchNameFor(sale.branchId, branches);
    const hour = Number(soldLocal(sale).slice(11, 13));
    const nets = lineNetsMinor(sale);
    sale.lines.forEach((line, i) => {
      const productKey = line.productId !== "" ? `id:${line.productId}` : `name:${line.name}`;
      const key = `${branch}\u0000${productKey}`;
      let row = rows.get(key);
      if (!row) {
        const known = line.productId !== "" ? index.get(line.productId) : undefined;
        const stock = known ? known.product.stock : null;
        row = {
          key,
          productId: line.productId,
          name: line.name,
          category: line.categoryName || known?.category.name || "Kategorisiz",
          branch,
          code: "—",
          barcode: known?.product.barcode ?? "",
          qty: 0,
          amount: 0,
          amountMinor: 0,
          stock,
          stockState: productStockState(stock, null),
          active: known !== undefined && known.product.active !== false,
          hourly: new Array(PRODUCT_HOURS.last - PRODUCT_HOURS.first + 1).fill(0),
        };
        rows.set(key, row);
      }
      row.qty += line.qty;
      row.amountMinor += nets[i];
      if (hour >= PRODUCT_HOURS.first && hour <= PRODUCT_HOURS.last) row.hourly[hour - PRODUCT_HOURS.first] += line.qty;
    });
  }
  return [...rows.values()].map(({ amountMinor, ...row }) => ({ ...row, amount: roundLira(amountMinor / 100) }));
}

export type ProductReportType = "all" | "top" | "least" | "category" | "stock" | "profit";

export const PRODUCT_REPORT_TYPES: ReadonlyArray<[ProductReportType, string]> = [
  ["all", "Tüm Ürünler"],
  ["top", "En Çok Satanlar"],
  ["least", "En Az Satanlar"],
  ["category", "Kategorilere Göre"],
  ["stock", "Stok Durumu"],
  ["profit", "Kâr Analizi"],
];

export interface ProductFilter {
  type: ProductReportType;
  branch: string;
  category: string;
  search: string;
}

export function listProducts(rows: readonly ProductRow[], f: ProductFilter): ProductRow[] {
  const listed = rows.filter(
    (r) =>
      (f.branch === "" || r.branch === f.branch) &&
      (f.category === "" || r.category === f.category) &&
      matchesSearch(f.search, [r.name, r.code, r.barcode, r.category]),
  );
  switch (f.type) {
    case "top":
      return listed.sort((a, b) => b.qty - a.qty);
    case "least":
      return listed.sort((a, b) => a.qty - b.qty);
    case "category":
      return listed.sort((a, b) => a.category.localeCompare(b.category, "tr-TR"));
    case "stock":
      return listed.sort((a, b) => (a.stock === null ? 1 : 0) - (b.stock === null ? 1 : 0) || (a.stock ?? 0) - (b.stock ?? 0));
    default:
      // Without a cost price there is no profit to sort by.
      return listed;
  }
}

export const productAverage = (r: { amount: number; qty: number }): number => ratio(r.amount, r.qty);

export function productCards(rows: readonly ProductRow[]) {
  const qty = rows.reduce((s, r) => s + r.qty, 0);
  const amount = roundLira(rows.reduce((s, r) => s + r.amount, 0));
  return { qty, amount, average: ratio(amount, qty), kinds: new Set(rows.map((r) => r.productId || `name:${r.name}`)).size };
}

export const PRODUCT_CSV_NAME = "VELMOR_POS_Urun_Raporu.csv";

export function productCsv(rows: readonly ProductRow[]): string {
  return csvText(
    ["Ürün Kodu", "Ürün Adı", "Kategori", "Şube", "Satış Adedi", "Satış Tutarı", "Ortalama Fiyat", "Kâr Oranı", "Kalan Stok", "Stok Durumu", "Ürün Durumu"],
    rows.map((r) => [
      r.code,
      r.name,
      r.category,
      r.branch,
      num(r.qty, null),
      num(r.amount),
      num(productAverage(r)),
      "",
      r.stock === null ? "" : num(r.stock, null),
      r.stockState,
      r.active ? "Aktif" : "Pasif",
    ]),
  );
}

export interface CategoryRow {
  name: string;
  description: string;
  productCount: number;
  activeProducts: number;
  qty: number;
  amount: number;
  active: boolean;
  products: Array<{ name: string; qty: number; amount: number }>;
}

/** Every catalog category in catalog order, then the ones found only in sales ("Pasif"). */
export function categoryRows(sales: readonly SaleRecord[], catalog: readonly Category[]): CategoryRow[] {
  const index = catalogIndex(catalog);
  const sums = new Map<string, { qty: number; amountMinor: number; products: Map<string, { name: string; qty: number; amountMinor: number }> }>();
  for (const sale of sales) {
    if (isRefund(sale)) continue;
    const nets = lineNetsMinor(sale);
    sale.lines.forEach((line, i) => {
      const name = line.categoryName || (line.productId !== "" ? index.get(line.productId)?.category.name : undefined) || "Kategorisiz";
      const sum = sums.get(name) ?? { qty: 0, amountMinor: 0, products: new Map() };
      sum.qty += line.qty;
      sum.amountMinor += nets[i];
      const productKey = line.productId !== "" ? `id:${line.productId}` : `name:${line.name}`;
      const product = sum.products.get(productKey) ?? { name: line.name, qty: 0, amountMinor: 0 };
      product.qty += line.qty;
      product.amountMinor += nets[i];
      sum.products.set(productKey, product);
      sums.set(name, sum);
    });
  }
  const productsOf = (name: string) =>
    [...(sums.get(name)?.products.values() ?? [])].map((p) => ({ name: p.name, qty: p.qty, amount: roundLira(p.amountMinor / 100) }));
  const rows: CategoryRow[] = catalog.map((c) => ({
    name: c.name,
    description: c.description,
    productCount: c.products.length,
    activeProducts: c.products.filter((p) => p.active !== false).length,
    qty: sums.get(c.name)?.qty ?? 0,
    amount: roundLira((sums.get(c.name)?.amountMinor ?? 0) / 100),
    active: c.active !== false,
    products: productsOf(c.name),
  }));
  const inCatalog = new Set(catalog.map((c) => c.name));
  for (const [name, sum] of sums) {
    if (inCatalog.has(name)) continue;
    rows.push({
      name,
      description: "",
      productCount: sum.products.size,
      activeProducts: sum.products.size,
      qty: sum.qty,
      amount: roundLira(sum.amountMinor / 100),
      active: false,
      products: productsOf(name),
    });
  }
  return rows;
}

export type CategoryTab = "all" | "top" | "least";
export type CategorySort = "products" | "qty" | "amount";

export function listCategories(rows: readonly CategoryRow[], tab: CategoryTab, sort: CategorySort, search: string): CategoryRow[] {
  let listed = rows.filter((r) => matchesSearch(search, [r.name, r.description]));
  if (tab === "top") listed = [...listed].sort((a, b) => b.amount - a.amount).slice(0, 5);
  if (tab === "least") listed = [...listed].sort((a, b) => a.amount - b.amount).slice(0, 5);
  const key = sort === "products" ? (r: CategoryRow) => r.productCount : sort === "qty" ? (r: CategoryRow) => r.qty : (r: CategoryRow) => r.amount;
  return [...listed].sort((a, b) => key(b) - key(a));
}

export function categoryCards(rows: readonly CategoryRow[]) {
  const amount = roundLira(rows.reduce((s, r) => s + r.amount, 0));
  return {
    amount,
    qty: rows.reduce((s, r) => s + r.qty, 0),
    perCategory: ratio(amount, rows.length),
    activeCount: rows.filter((r) => r.active).length,
  };
}

export const CATEGORY_CSV_NAME = "kategori-raporu.csv";

export function categoryCsv(rows: readonly CategoryRow[], totalAmount: number): string {
  return csvText(
    ["Kategori", "Ürün Sayısı", "Satış Adedi", "Satış Tutarı", "Ortalama Fiyat", "Satış Payı %", "Durum"],
    rows.map((r) => [
      r.name,
      num(r.productCount, null),
      num(r.qty, null),
      num(r.amount),
      num(ratio(r.amount, r.qty)),
      num(ratio(r.amount, totalAmount) * 100, 1),
      r.active ? "Aktif" : "Pasif",
    ]),
  );
}
