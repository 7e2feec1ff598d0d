// Merging catalogs: keeping newer pictures, and rebasing this device's edits
// onto a newer server catalog so that neither side's changes are lost.

import { IMAGE_FIELDS, normalizeCategories, type Category, type Product } from "./records";

/** Catalog equality: the same JSON text. */
export function sameCatalog(a: readonly Category[], b: readonly Category[]): boolean {
  return JSON.stringify(a) === JSON.stringify(b);
}

function sameValue(a: unknown, b: unknown): boolean {
  return JSON.stringify(a) === JSON.stringify(b);
}

function firstById(categories: readonly Category[]): Map<string, { product: Product; categoryId: string }> {
  const map = new Map<string, { product: Product; categoryId: string }>();
  for (const category of categories) {
    for (const product of category.products) {
      if (!map.has(product.id)) map.set(product.id, { product, categoryId: category.id });
    }
  }
  return map;
}

function withPicturesOf(product: Product, source: Product): Product {
  const out: Record<string, unknown> = { ...product };
  for (const key of IMAGE_FIELDS) out[key] = source[key];
  return out as unknown as Product;
}

/**
 * Every product of `next` takes the picture fields of the product with the
 * same id in `current` when that one carries a strictly higher `imageRevision`
 * (a picture that arrived while an editor held an older copy).
 */
export function mergePictures(next: readonly Category[], current: readonly Category[]): Category[] {
  const held = firstById(current);
  return next.map((category) => ({
    ...category,
    products: category.products.map((product) => {
      const other = held.get(product.id)?.product;
      return other && other.imageRevision > product.imageRevision ? withPicturesOf(product, other) : product;
    }),
  }));
}

const PICTURE_KEYS = new Set<string>(IMAGE_FIELDS);

/**
 * Starts from the server's record and takes each field this device changed
 * relative to `base`. Fields in `skip` are left to the caller.
 */
function rebaseFields<T extends object>(base: T, local: T, server: T, skip: ReadonlySet<string>): Record<string, unknown> {
  const b = base as Record<string, unknown>;
  const l = local as Record<string, unknown>;
  const out: Record<string, unknown> = { ...(server as Record<string, unknown>) };
  for (const key of new Set([...Object.keys(b), ...Object.keys(l)])) {
    if (skip.has(key) || sameValue(l[key], b[key])) continue;
    if (l[key] === undefined) delete out[key];
    else out[key] = l[key];
  }
  return out;
}

const PRODUCT_SKIP = new Set<string>(["id", "stock", ...IMAGE_FIELDS]);
const CATEGORY_SKIP = new Set<string>(["id", "products"]);

function rebaseStock(base: number | null, local: number | null, server: number | null): number | null {
  // Both sides counting: apply this device's change as a delta, so two sales of
  // one unit each take two units off. A count never goes below 0 (oversold).
  if (base !== null && local !== null && server !== null) return Math.max(0, server + (local - base));
  return local !== base ? local : server;
}

function rebaseProduct(base: Product | undefined, local: Product, server: Product): Product {
  let out: Record<string, unknown> = { ...server };
  if (base) {
    out = rebaseFields(base, local, server, PRODUCT_SKIP);
    out.stock = rebaseStock(base.stock, local.stock, server.stock);
  }
  const pictures = local.imageRevision > server.imageRevision ? local : server;
  for (const key of PICTURE_KEYS) out[key] = pictures[key as keyof Product];
  return out as unknown as Product;
}

/**
 * Rebases this device's edits (`local`, made on top of `base`, the last copy
 * the server confirmed) onto the server's newer catalog:
 * - count stock moves by this device's delta;
 * - picture fields come from whichever side has the newer `imageRevision`;
 * - any other field, and category fields, take this device's value only where
 *   it changed it, else the server's;
 * - products and categories added here are added, removed here are removed;
 *   a product moved to another category here is moved;
 * - whatever the server added, removed or changed otherwise stays.
 * Without a known base every local value counts as an edit (pictures still by
 * revision).
 */
export function rebaseCatalog(
  base: readonly Category[] | null,
  local: readonly Category[],
  server: readonly Category[],
): Category[] {
  if (base === null) return normalizeCategories(mergePictures(local, server));

  const baseProducts = firstById(base);
  const localProducts = firstById(local);
  const serverProducts = firstById(server);
  const baseCategories = new Map(base.map((c) => [c.id, c]));
  const localCategories = new Map(local.map((c) => [c.id, c]));
  const serverCategoryIds = new Set(server.map((c) => c.id));

  const result: Category[] = [];
  const resultById = new Map<string, Category>();
  const addCategory = (fields: Record<string, unknown>) => {
    const category = { ...fields, products: [] } as unknown as Category;
    result.push(category);
    resultById.set(category.id, category);
  };

  // A category removed here stays when another device put a product into it
  // meanwhile: dropping the category would drop that product.
  const gainedElsewhere = (sc: Category) =>
    sc.products.some((sp) => {
      const b = baseProducts.get(sp.id);
      if (b && !localProducts.has(sp.id)) return false; // removed here too
      return b === undefined || b.categoryId !== sc.id;
    });

  for (const sc of server) {
    const bc = baseCategories.get(sc.id);
    const lc = localCategories.get(sc.id);
    if (bc && !lc && !gainedElsewhere(sc)) continue; // removed on this device
    addCategory(bc && lc ? rebaseFields(bc, lc, sc, CATEGORY_SKIP) : { ...sc });
  }
  for (const lc of local) {
    if (!baseCategories.has(lc.id) && !serverCategoryIds.has(lc.id)) addCategory({ ...lc });
  }

  const placed = new Set<string>();
  const place = (categoryId: string, product: Product): boolean => {
    const category = resultById.get(categoryId);
    const key = `${categoryId}\u0000${product.id}`;
    if (!category || placed.has(key)) return false;
    placed.add(key);
    category.products.push(product);
    return true;
  };

  const merged = new Map<string, Product>();
  for (const sc of server) {
    for (const sp of sc.products) {
      const b = baseProducts.get(sp.id);
      const l = localProducts.get(sp.id);
      if (b && !l) continue; // removed on this device
      let product = merged.get(sp.id);
      if (!product) {
        product = l ? rebaseProduct(b?.product, l.product, sp) : sp;
        merged.set(sp.id, product);
      }
      const movedHere = b && l && l.categoryId !== b.categoryId;
      if (!(movedHere && place(l.categoryId, product))) place(sc.id, product);
    }
  }

  for (const lc of local) {
    for (const lp of lc.products) {
      if (baseProducts.has(lp.id) || serverProducts.has(lp.id)) continue;
      // Added on this device; keep it even if the server dropped its category.
      if (!resultById.has(lc.id)) addCategory({ ...lc });
      place(lc.id, lp);
    }
  }

  return normalizeCategories(result);
}
