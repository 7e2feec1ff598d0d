// The edits of the settings editor "Ürünler": one dialog per kind, each
// checked here and written as a whole catalog. Nothing is deleted here
// except portions, removables and side links of a product.

import { newId } from "../../core/device";
import { amountToMinor } from "../../core/money";
import { newPictureFields } from "../pictures/autoImages";
import { picturesAfterEdit, restartAffected } from "../pictures/pictureRules";
import type { Category, Product } from "../records";
import { catalogView, withPortions } from "./catalogWrites";

export type EditResult = { ok: true; categories: Category[] } | { ok: false; message: string };

/** A typed price by the money rule, or the refusal. */
function readPrice(text: string, emptyText: string): number | string {
  if (text.trim() === "") return emptyText;
  const minor = amountToMinor(text);
  return minor === null ? "Geçerli bir fiyat yazın." : minor / 100;
}

/** A typed count: empty means none kept; digits only. */
function readCount(text: string): number | null | string {
  const trimmed = text.trim();
  if (trimmed === "") return null;
  return /^\d{1,9}$/.test(trimmed) ? Number(trimmed) : "Stok tam sayı olmalı. Takip istemezseniz boş bırakın.";
}

const mapProducts = (categories: readonly Category[], change: (p: Product, category: Category) => Product) =>
  categories.map((category) => ({ ...category, products: category.products.map((p) => change(p, category)) }));

export function addCategory(categories: readonly Category[], name: string): EditResult {
  const trimmed = name.trim();
  if (trimmed === "") return { ok: false, message: "Kategori adı yazın." };
  return { ok: true, categories: [...categories, { id: newId(), name: trimmed, products: [], order: categories.length + 1, description: "" }] };
}

export function renameCategory(categories: readonly Category[], categoryId: string, name: string, now: number): EditResult {
  const trimmed = name.trim();
  if (trimmed === "") return { ok: false, message: "Kategori adı yazın." };
  return {
    ok: true,
    categories: categories.map((c) =>
      c.id !== categoryId || c.name === trimmed ? c : { ...c, name: trimmed, products: c.products.map((p) => restartAffected(p, now)) },
    ),
  };
}

export interface ProductDraft {
  name: string;
  price: string;
  description: string;
  stock: string;
  autoImage: boolean;
}

export function addProduct(categories: readonly Category[], categoryId: string, draft: ProductDraft): EditResult {
  const name = draft.name.trim();
  if (name === "") return { ok: false, message: "Ürün adı yazın." };
  const price = readPrice(draft.price, "Ürün fiyatı yazın.");
  if (typeof price === "string") return { ok: false, message: price };
  const stock = readCount(draft.stock);
  if (typeof stock === "string") return { ok: false, message: stock };
  const product: Product = {
    id: newId(),
    name,
    description: draft.description.trim(),
    price,
    stock,
    portions: [],
    removables: [],
    sideProductIds: [],
    ...newPictureFields(draft.autoImage),
    barcode: "",
    stockItemId: null,
  };
  return { ok: true, categories: categories.map((c) => (c.id === categoryId ? { ...c, products: [...c.products, product] } : c)) };
}

export function editProduct(categories: readonly Category[], productId: string, draft: ProductDraft, now: number): EditResult {
  const name = draft.name.trim();
  if (name === "") return { ok: false, message: "Ürün adı yazın." };
  const price = readPrice(draft.price, "Ürün fiyatı yazın.");
  if (typeof price === "string") return { ok: false, message: price };
  const stock = readCount(draft.stock);
  if (typeof stock === "string") return { ok: false, message: stock };
  return {
    ok: true,
    categories: mapProducts(categories, (p) => {
      if (p.id !== productId) return p;
      const edited: Product = { ...p, name, price, description: draft.description.trim(), stock, autoImage: draft.autoImage };
      return picturesAfterEdit(p, edited, now);
    }),
  };
}

/** Adds (portionId null) or edits a portion; the name is optional. */
export function storePortion(
  categories: readonly Category[],
  productId: string,
  portionId: string | null,
  draft: { name: string; price: string },
): EditResult {
  const price = readPrice(draft.price, "Fiyat yazın.");
  if (typeof price === "string") return { ok: false, message: price };
  const portions = catalogView(categories).portions;
  const mine = portions.filter((p) => p.productId === productId);
  const list = portionId
    ? portions.map((p) => (p.id === portionId ? { ...p, name: draft.name, price } : p))
    : [...portions, { id: newId(), productId, name: draft.name, price, isDefault: mine.length === 0, factor: 1, overrides: [] }];
  return { ok: true, categories: withPortions(categories, list) };
}

/** Adds (removableId null) or renames a removable; the product's automatic picture starts again. */
export function storeRemovable(
  categories: readonly Category[],
  productId: string,
  removableId: string | null,
  name: string,
  now: number,
): EditResult {
  const trimmed = name.trim();
  if (trimmed === "") return { ok: false, message: "Malzeme adı yazın." };
  return {
    ok: true,
    categories: mapProducts(categories, (p) => {
      if (p.id !== productId) return p;
      const removables = removableId
        ? p.removables.map((r) => (r.id === removableId ? { ...r, name: trimmed } : r))
        : [...p.removables, { id: newId(), name: trimmed, stockItemId: null, stockGroup: "" }];
      return restartAffected({ ...p, removables }, now);
    }),
  };
}

export function setSideProducts(categories: readonly Category[], productId: string, sideIds: readonly string[]): Category[] {
  const exists = new Set(categories.flatMap((c) => c.products.map((p) => p.id)));
  const kept = [...new Set(sideIds)].filter((id) => id !== productId && exists.has(id));
  return mapProducts(categories, (p) => (p.id === productId ? { ...p, sideProductIds: kept } : p));
}

export function dropPortion(categories: readonly Category[], portionId: string): Category[] {
  return withPortions(categories, catalogView(categories).portions.filter((p) => p.id !== portionId));
}

export function dropRemovable(categories: readonly Category[], productId: string, removableId: string): Category[] {
  return mapProducts(categories, (p) => (p.id === productId ? { ...p, removables: p.removables.filter((r) => r.id !== removableId) } : p));
}
