// Importing a delivery platform's menu into the catalog: categories are matched
// by exact name, products by exact name inside their category, so importing the
// same menu again updates what the first import added.

import { newId } from "../../core/device";
import { isRecord } from "../../core/storage";
import { newPictureFields, readAutoImageDefault } from "../pictures/autoImages";
import { roundMoney, type Category, type Product } from "../records";
import { getCatalog, saveCatalog } from "../store";

export interface ImportCounts {
  added: number;
  updated: number;
  categoriesAdded: number;
}

type Raw = Record<string, unknown>;

const CATEGORY_NAME_MAX = 80;
const PRODUCT_NAME_MAX = 120;
const DESCRIPTION_MAX = 500;
const PLACEHOLDER_GROUPS = new Set(["", "Genel", "Tüm ürünler"]);
const CATEGORY_KEYS = ["category", "categoryName", "category_name", "type", "group", "section"];
const NAME_KEYS = ["provider_name", "name", "product_name", "title", "productName", "item_name", "displayName"];
const PRICE_KEYS = ["price", "productPrice"];

/** A string (trimmed), a finite number as text, or an object's `tr` (else `en`) text. */
function readText(value: unknown): string {
  if (typeof value === "string") return value.trim();
  if (typeof value === "number") return Number.isFinite(value) ? String(value) : "";
  if (isRecord(value)) {
    const tr = readText(value.tr);
    return tr !== "" ? tr : readText(value.en);
  }
  return "";
}

function firstText(item: Raw, keys: readonly string[]): string {
  for (const key of keys) {
    const text = readText(item[key]);
    if (text !== "") return text;
  }
  return "";
}

/** The first readable price (blanks removed, comma as decimal point), or null when none reads. */
function readPrice(item: Raw): number | null {
  for (const key of PRICE_KEYS) {
    const raw = item[key];
    const text = typeof raw === "number" ? String(raw) : typeof raw === "string" ? raw.replace(/\s+/g, "").replace(",", ".") : "";
    if (text === "") continue;
    const value = Number(text);
    if (Number.isFinite(value) && value >= 0) return roundMoney(value);
  }
  return null;
}

function readStock(item: Raw): number | null {
  const value = item.stock;
  return typeof value === "number" && Number.isFinite(value) && value >= 0 ? Math.floor(value) : null;
}

interface Group {
  title: string;
  items: Raw[];
}

function objects(value: unknown): Raw[] {
  return Array.isArray(value) ? value.filter(isRecord) : [];
}

function groupsOf(menu: unknown): Group[] {
  if (!isRecord(menu)) return [];
  const categories = objects(menu.categories);
  if (categories.length > 0) {
    return categories.map((category, index) => ({
      title: readText(category.name) || readText(category.category_name) || `Kategori ${index + 1}`,
      items: objects(Array.isArray(category.items) ? category.items : category.products),
    }));
  }
  const products = objects(menu.products);
  return products.length > 0 ? [{ title: "Tüm ürünler", items: products }] : [];
}

/** The catalog with the menu merged in, and what changed; `categories` is null when nothing did. */
export function mergeMenu(
  current: readonly Category[],
  menu: unknown,
  autoImage: boolean,
): { categories: Category[] | null; counts: ImportCounts } {
  const categories = current.map((category) => ({ ...category, products: [...category.products] }));
  const counts: ImportCounts = { added: 0, updated: 0, categoriesAdded: 0 };

  const categoryNamed = (name: string): Category => {
    const found = categories.find((category) => category.name.trim() === name);
    if (found) return found;
    const created: Category = { id: newId(), name, products: [], order: categories.length + 1, description: "" };
    categories.push(created);
    counts.categoriesAdded += 1;
    return created;
  };

  for (const group of groupsOf(menu)) {
    group.items.forEach((item, index) => {
      const categoryName = PLACEHOLDER_GROUPS.has(group.title)
        ? firstText(item, CATEGORY_KEYS).slice(0, CATEGORY_NAME_MAX).trim() || "Genel"
        : group.title;
      const category = categoryNamed(categoryName);
      const name = firstText(item, NAME_KEYS).slice(0, PRODUCT_NAME_MAX).trim() || `Ürün #${index + 1}`;
      const price = readPrice(item);
      const description = "description" in item ? readText(item.description).slice(0, DESCRIPTION_MAX) : null;
      const stock = readStock(item);

      const at = category.products.findIndex((product) => product.name.trim() === name);
      if (at >= 0) {
        const product = { ...category.products[at] };
        // An item without a readable price keeps the price the product has.
        if (price !== null) product.price = price;
        if (description !== null) product.description = description;
        if (stock !== null) product.stock = stock;
        category.products[at] = product;
        counts.updated += 1;
        return;
      }
      const product: Product = {
        id: newId(),
        name,
        description: description ?? "",
        price: price ?? 0,
        stock,
        portions: [],
        removables: [],
        sideProductIds: [],
        ...newPictureFields(autoImage),
        barcode: "",
        stockItemId: null,
      };
      category.products.push(product);
      counts.added += 1;
    });
  }
  const changed = counts.added + counts.updated > 0;
  return { categories: changed ? categories : null, counts };
}

/** Imports a platform's menu into the restaurant's catalog and saves it when anything was added or updated. */
export function importMenu(restaurantId: string, menu: unknown): ImportCounts {
  const { categories, counts } = mergeMenu(getCatalog(restaurantId), menu, readAutoImageDefault(restaurantId));
  if (categories) saveCatalog(restaurantId, categories);
  return counts;
}

/** What the import screen says about a result. */
export function importSummary(counts: ImportCounts): string {
  if (counts.added === 0 && counts.updated === 0) return "Aktarılacak ürün yok.";
  const parts: string[] = [];
  if (counts.added > 0) parts.push(`${counts.added} yeni ürün`);
  if (counts.updated > 0) parts.push(`${counts.updated} ürün güncellendi`);
  if (counts.categoriesAdded > 0) parts.push(`${counts.categoriesAdded} yeni kategori`);
  return `${parts.join(", ")} ürün listesine aktarıldı.`;
}
