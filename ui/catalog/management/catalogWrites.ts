// The flat view of the catalog that the back-office pages show, and the
// writes both editors make: each reads the current catalog, changes it and
// saves the whole of it.

import { turkishKey, effectiveStockMode, findProduct, usesCountStock } from "../rules";
import type { Category, PortionOverride, Product, SidePricing, StockMode } from "../records";
import { getCatalog, saveCatalog } from "../store";
import { newPictureFields } from "../pictures/autoImages";
import { picturesOnSave } from "../pictures/pictureRules";

export interface CategoryView {
  id: string;
  name: string;
  order: number;
  active: boolean;
  description: string;
}

export interface ProductView {
  id: string;
  name: string;
  categoryId: string;
  description: string;
  price: number;
  barcode: string;
  active: boolean;
  showOnTable: boolean;
  showInQuickSale: boolean;
  showInDelivery: boolean;
  stockItemId: string | null;
  stockMode: StockMode;
  sidePricing: SidePricing;
  sideRequired: boolean;
  imageUrl: string | null;
  imageStatus: Product["imageStatus"];
  autoImage: boolean;
}

export interface PortionView {
  id: string;
  productId: string;
  name: string;
  price: number;
  isDefault: boolean;
  factor: number;
  overrides: PortionOverride[];
}

export interface RemovableView {
  id: string;
  productId: string;
  name: string;
  stockGroup: string;
  stockItemId: string | null;
  active: boolean;
}

export interface SideLink {
  id: string;
  productId: string;
  linkedProductId: string;
}

export interface CatalogView {
  categories: CategoryView[];
  products: ProductView[];
  portions: PortionView[];
  removables: RemovableView[];
  sides: SideLink[];
}

/** How names are compared for duplicates: trimmed, inner blanks collapsed, Turkish lower case. */
export function nameKey(text: string): string {
  return turkishKey(text.replace(/\s+/g, " "));
}

/** Ids of records made in the back-office pages. */
export function localId(): string {
  let tail = "";
  while (tail.length < 8) tail += Math.random().toString(36).slice(2);
  return `local-${tail.slice(0, 8)}`;
}

const validFactor = (factor: number | undefined) => (typeof factor === "number" && Number.isFinite(factor) && factor > 0 ? factor : 1);

export function catalogView(categories: readonly Category[]): CatalogView {
  const view: CatalogView = { categories: [], products: [], portions: [], removables: [], sides: [] };
  const seen = new Set<string>();
  categories.forEach((category, index) => {
    view.categories.push({
      id: category.id,
      name: category.name,
      order: category.order ?? index + 1,
      active: category.active !== false,
      description: category.description,
    });
    for (const product of category.products) {
      if (seen.has(product.id)) continue;
      seen.add(product.id);
      view.products.push({
        id: product.id,
        name: product.name,
        categoryId: category.id,
        description: product.description,
        price: product.price,
        barcode: product.barcode,
        active: product.active !== false,
        showOnTable: product.showOnTable !== false,
        showInQuickSale: product.showInQuickSale !== false,
        showInDelivery: product.showInDelivery !== false,
        stockItemId: product.stockItemId,
        stockMode: effectiveStockMode(product),
        sidePricing: product.sidePricing ?? "extra",
        sideRequired: product.sideRequired === true,
        imageUrl: product.imageUrl,
        imageStatus: product.imageStatus,
        autoImage: product.autoImage,
      });
      for (const portion of product.portions) {
        view.portions.push({ ...portion, productId: product.id, factor: validFactor(portion.factor), overrides: portion.overrides ?? [] });
      }
      for (const removable of product.removables) {
        view.removables.push({ ...removable, productId: product.id, active: removable.active !== false });
      }
      for (const sideId of product.sideProductIds) view.sides.push({ id: `${product.id}:${sideId}`, productId: product.id, linkedProductId: sideId });
    }
  });
  return view;
}

/** Every product (all copies of it) changed by `change`. */
function mapProducts(categories: readonly Category[], change: (product: Product) => Product): Category[] {
  return categories.map((category) => ({ ...category, products: category.products.map(change) }));
}

// ---- categories -----------------------------------------------------------------

/**
 * The categories become the given ones in `order`, each keeping its products.
 * A category left out is deleted, unless it still holds products: those are
 * never dropped with it.
 */
export function withCategories(current: readonly Category[], list: readonly CategoryView[]): Category[] {
  const held = new Map(current.map((category) => [category.id, category]));
  const given = new Set(list.map((c) => c.id));
  const kept: Array<{ order: number; category: Category }> = [...list]
    .sort((a, b) => a.order - b.order)
    .map((c) => {
      const category: Category = { id: c.id, name: c.name, order: c.order, description: c.description, products: held.get(c.id)?.products ?? [] };
      if (!c.active) category.active = false;
      return { order: c.order, category };
    });
  current.forEach((category, index) => {
    if (!given.has(category.id) && category.products.length > 0) kept.push({ order: category.order ?? index + 1, category });
  });
  return kept.sort((a, b) => a.order - b.order).map((k) => k.category);
}

export function saveCategories(restaurantId: string, list: readonly CategoryView[]): void {
  saveCatalog(restaurantId, withCategories(getCatalog(restaurantId), list));
}

// ---- products -------------------------------------------------------------------

export function setProductActive(restaurantId: string, productId: string, active: boolean): void {
  saveCatalog(
    restaurantId,
    mapProducts(getCatalog(restaurantId), (product) => {
      if (product.id !== productId) return product;
      const next = { ...product };
      if (active) delete next.active;
      else next.active = false;
      return next;
    }),
  );
}

export interface ProductForm {
  id: string | null;
  name: string;
  categoryId: string;
  description: string;
  price: number;
  barcode: string;
  active: boolean;
  showOnTable: boolean;
  showInQuickSale: boolean;
  showInDelivery: boolean;
  stockMode: StockMode;
  stockItemId: string | null;
  sidePricing: SidePricing;
  sideRequired: boolean;
  autoImage: boolean;
  /** The stored address, a new HTTPS address, a data address of an own photo, or null when cleared. */
  imageUrl: string | null;
}

/** Why the form cannot be saved, or null. */
export function productFormRefusal(form: ProductForm): string | null {
  if (form.name.trim() === "" || form.categoryId === "" || !Number.isFinite(form.price) || form.price < 0) {
    return "Ürün adı, kategori ve geçerli satış fiyatı gerekli.";
  }
  if (form.stockMode === "direct" && !form.stockItemId) return "Doğrudan stok takibi için stok kartı seçin.";
  return null;
}

function setFlag<K extends "active" | "showOnTable" | "showInQuickSale" | "showInDelivery">(product: Product, key: K, on: boolean): void {
  if (on) delete product[key];
  else product[key] = false;
}

/**
 * The catalog with the product saved into its category (moved to its end
 * when the category changed), or null when the category does not exist.
 * `remove` asks the picture service to forget a cleared picture.
 */
export function withProduct(
  current: readonly Category[],
  form: ProductForm,
  now: number,
): { categories: Category[]; product: Product; remove: boolean } | null {
  if (!current.some((category) => category.id === form.categoryId)) return null;
  const stored = form.id ? findProduct(current, form.id) : undefined;
  const start: Product = stored ?? {
    id: form.id ?? localId(),
    name: "",
    description: "",
    price: 0,
    stock: null,
    portions: [],
    removables: [],
    sideProductIds: [],
    ...newPictureFields(form.autoImage),
    barcode: "",
    stockItemId: null,
  };
  const price = Number.isFinite(form.price) ? Math.round(form.price * 100) / 100 : 0;
  const { product: pictured, remove } = picturesOnSave(start, form.imageUrl, form.autoImage, now);
  const product: Product = {
    ...pictured,
    name: form.name.trim(),
    description: form.description.trim(),
    price,
    barcode: form.barcode.trim(),
    stockMode: form.stockMode,
    stockItemId: form.stockMode === "direct" ? form.stockItemId : null,
    sidePricing: form.sidePricing,
    portions: pictured.portions.map((portion) => (portion.isDefault ? { ...portion, price } : portion)),
  };
  // A counted product (made in the settings editor) left on "none" keeps counting.
  if (stored && usesCountStock(stored) && form.stockMode === "none") delete product.stockMode;
  setFlag(product, "active", form.active);
  setFlag(product, "showOnTable", form.showOnTable);
  setFlag(product, "showInQuickSale", form.showInQuickSale);
  setFlag(product, "showInDelivery", form.showInDelivery);
  if (form.sideRequired) product.sideRequired = true;
  else delete product.sideRequired;

  const categories = current.map((category) => {
    const products = category.products.filter((p) => p.id !== product.id);
    return category.id === form.categoryId ? { ...category, products: [...products, product] } : { ...category, products };
  });
  return { categories, product, remove };
}

// ---- portions, removables, sides ----------------------------------------------------

/**
 * Every product's portions become the list's entries for it. A portion
 * without a name is called "Porsiyon {n}" by its place (the record keeps no
 * nameless portion); a product with a default portion takes its price.
 */
export function withPortions(current: readonly Category[], list: readonly PortionView[]): Category[] {
  return mapProducts(current, (product) => {
    const portions = list
      .filter((p) => p.productId === product.id)
      .map((p, index) => {
        const portion: Product["portions"][number] = {
          id: p.id,
          name: p.name.trim() || `Porsiyon ${index + 1}`,
          price: p.price,
          isDefault: p.isDefault,
          factor: validFactor(p.factor),
        };
        if (p.overrides.length > 0) portion.overrides = p.overrides;
        return portion;
      });
    const byDefault = portions.find((p) => p.isDefault);
    return { ...product, portions, price: byDefault ? byDefault.price : product.price };
  });
}

export function savePortions(restaurantId: string, list: readonly PortionView[]): void {
  saveCatalog(restaurantId, withPortions(getCatalog(restaurantId), list));
}

export function withRemovables(current: readonly Category[], list: readonly RemovableView[]): Category[] {
  return mapProducts(current, (product) => ({
    ...product,
    removables: list
      .filter((r) => r.productId === product.id)
      .map((r) => {
        const removable: Product["removables"][number] = {
          id: r.id,
          name: r.name,
          stockItemId: r.stockItemId ? r.stockItemId : null,
          stockGroup: r.stockGroup ?? "",
        };
        if (!r.active) removable.active = false;
        return removable;
      }),
  }));
}

export function saveRemovables(restaurantId: string, list: readonly RemovableView[]): void {
  saveCatalog(restaurantId, withRemovables(getCatalog(restaurantId), list));
}

export interface SideRule {
  productId: string;
  sidePricing: SidePricing;
  sideRequired: boolean;
}

export function withSides(current: readonly Category[], links: readonly SideLink[], rule?: SideRule): Category[] {
  const exists = new Set(current.flatMap((c) => c.products.map((p) => p.id)));
  return mapProducts(current, (product) => {
    const next: Product = {
      ...product,
      sideProductIds: [
        ...new Set(
          links
            .filter((l) => l.productId === product.id && l.linkedProductId !== product.id && exists.has(l.linkedProductId))
            .map((l) => l.linkedProductId),
        ),
      ],
    };
    if (rule && rule.productId === product.id) {
      next.sidePricing = rule.sidePricing;
      if (rule.sideRequired) next.sideRequired = true;
      else delete next.sideRequired;
    }
    return next;
  });
}

export function saveSides(restaurantId: string, links: readonly SideLink[], rule?: SideRule): void {
  saveCatalog(restaurantId, withSides(getCatalog(restaurantId), links, rule));
}
