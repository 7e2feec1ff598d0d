// The product list of the order screen: what the `table` channel shows, the
// category filter and the search, all over one precomputed view per catalog.

import type { Category, Product } from "../../catalog/records";
import { categoriesForChannel, turkishKey, type SalesChannel } from "../../catalog/rules";

export const ALL_CATEGORIES = "all";

export interface ProductEntry {
  product: Product;
  category: Category;
  /** The name in Turkish lower case, computed once per catalog so a keystroke only compares. */
  key: string;
}

export interface ProductListView {
  /** Active categories that have products visible in the channel, in catalog order. */
  categories: Category[];
  entries: ProductEntry[];
}

export function tableProductView(catalog: readonly Category[]): ProductListView {
  return channelProductView(catalog, "table");
}

/** The same view for another sales channel (the quick sale shows its own products). */
export function channelProductView(catalog: readonly Category[], channel: SalesChannel): ProductListView {
  const categories = categoriesForChannel(catalog, channel);
  const entries: ProductEntry[] = [];
  for (const category of categories) {
    for (const product of category.products) entries.push({ product, category, key: turkishKey(product.name) });
  }
  return { categories, entries };
}

/** The cards to show: the chosen category ("all" or an id no longer listed shows every one), then the search. */
export function filterProducts(view: ProductListView, categoryId: string, search: string): ProductEntry[] {
  const byCategory =
    categoryId !== ALL_CATEGORIES && view.categories.some((c) => c.id === categoryId)
      ? view.entries.filter((entry) => entry.category.id === categoryId)
      : view.entries;
  const text = turkishKey(search);
  return text === "" ? byCategory : byCategory.filter((entry) => entry.key.includes(text));
}

export function emptyListText(view: ProductListView): string {
  return view.entries.length > 0 ? "Aramanıza uygun ürün bulunamadı." : "Henüz ürün eklenmedi.";
}

const SYMBOLS: Array<[string, string]> = [
  ["içecek", "☕"],
  ["tatlı", "◒"],
  ["salata", "◈"],
  ["fast", "≋"],
];

/** The picture stand-in chosen from the category name. */
export function categorySymbol(categoryName: string): string {
  const name = categoryName.toLocaleLowerCase("tr-TR");
  for (const [word, symbol] of SYMBOLS) if (name.includes(word)) return symbol;
  return "✧";
}

/** Category of each product id, for the symbol of a ticket line without a picture. */
export function categoryNameOf(catalog: readonly Category[], productId: string): string {
  for (const category of catalog) if (category.products.some((p) => p.id === productId)) return category.name;
  return "";
}
