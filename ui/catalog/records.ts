// Catalog records and their normalisers. Every category list read from the
// server or from local storage passes through `normalizeCategories`; the
// result is what the rest of the interface (and the server) stores.

export type ImageStatus = "pending" | "ready" | "failed" | "blocked" | "off";
export type ImageSource = "shared" | "upload" | "private";
export type StockMode = "recipe" | "direct" | "none";
export type SidePricing = "extra" | "included";
export type StockUnit = "kg" | "g" | "lt" | "ml" | "adet";

export interface PortionOverride {
  stockItemId: string;
  amount: number;
  unit: StockUnit;
}

export interface Portion {
  id: string;
  name: string;
  price: number;
  isDefault: boolean;
  factor?: number;
  overrides?: PortionOverride[];
}

export interface Removable {
  id: string;
  name: string;
  stockItemId: string | null;
  stockGroup: string;
  active?: false;
}

export interface Product {
  id: string;
  name: string;
  description: string;
  price: number;
  stock: number | null;
  portions: Portion[];
  removables: Removable[];
  sideProductIds: string[];
  imageUrl: string | null;
  imageStatus: ImageStatus | null;
  imageSource: ImageSource | null;
  imageLocked: boolean;
  autoImage: boolean;
  representative: boolean;
  imageFingerprint: string | null;
  imageRevision: number;
  barcode: string;
  active?: false;
  showOnTable?: false;
  showInQuickSale?: false;
  showInDelivery?: false;
  stockItemId: string | null;
  stockMode?: StockMode;
  sidePricing?: SidePricing;
  sideRequired?: true;
}

export interface Category {
  id: string;
  name: string;
  products: Product[];
  order?: number;
  active?: false;
  description: string;
}

/** The picture fields written by the picture workflow; they travel together. */
export const IMAGE_FIELDS = [
  "imageUrl",
  "imageStatus",
  "imageSource",
  "imageLocked",
  "autoImage",
  "representative",
  "imageFingerprint",
  "imageRevision",
] as const satisfies readonly (keyof Product)[];

// Text limits keep one damaged or pasted record from bloating every device's copy.
const NAME_MAX = 120;
const DESCRIPTION_MAX = 500;
const BARCODE_MAX = 64;
const STOCK_GROUP_MAX = 80;
const IMAGE_URL_MAX = 1000;

export const STOCK_UNITS: readonly StockUnit[] = ["kg", "g", "lt", "ml", "adet"];
const IMAGE_STATUSES: readonly ImageStatus[] = ["pending", "ready", "failed", "blocked", "off"];
const IMAGE_SOURCES: readonly ImageSource[] = ["shared", "upload", "private"];
const STOCK_MODES: readonly StockMode[] = ["recipe", "direct", "none"];
const SIDE_PRICINGS: readonly SidePricing[] = ["extra", "included"];

type Raw = Record<string, unknown>;

function isRecord(value: unknown): value is Raw {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

function isFiniteNumber(value: unknown): value is number {
  return typeof value === "number" && Number.isFinite(value);
}

function oneOf<T extends string>(value: unknown, allowed: readonly T[]): T | undefined {
  return typeof value === "string" && (allowed as readonly string[]).includes(value) ? (value as T) : undefined;
}

/** Lira rounding used across the catalog: value × 100 rounded, divided by 100. */
export function roundMoney(value: number): number {
  return Math.round(value * 100) / 100;
}

function requiredId(value: unknown): string | null {
  return typeof value === "string" && value.trim() !== "" ? value : null;
}

function requiredText(value: unknown, max: number): string | null {
  if (typeof value !== "string") return null;
  const text = value.trim().slice(0, max);
  return text === "" ? null : text;
}

function optionalText(value: unknown, max: number): string {
  return typeof value === "string" ? value.trim().slice(0, max) : "";
}

function nonEmptyStringOrNull(value: unknown): string | null {
  return typeof value === "string" && value !== "" ? value : null;
}

function listOf<T>(value: unknown, read: (raw: unknown) => T | null): T[] {
  if (!Array.isArray(value)) return [];
  const out: T[] = [];
  for (const raw of value) {
    const item = read(raw);
    if (item !== null) out.push(item);
  }
  return out;
}

export function isValidImageUrl(value: unknown): value is string {
  if (typeof value !== "string" || value.length > IMAGE_URL_MAX || /\s/.test(value)) return false;
  if (!/^https:\/\//i.test(value)) return false;
  try {
    return new URL(value).hostname !== "";
  } catch {
    return false;
  }
}

export function normalizePortionOverride(raw: unknown): PortionOverride | null {
  if (!isRecord(raw)) return null;
  const stockItemId = requiredId(raw.stockItemId);
  const unit = oneOf(raw.unit, STOCK_UNITS);
  if (stockItemId === null || unit === undefined) return null;
  if (!isFiniteNumber(raw.amount) || raw.amount <= 0) return null;
  return { stockItemId, amount: raw.amount, unit };
}

export function normalizePortion(raw: unknown): Portion | null {
  if (!isRecord(raw)) return null;
  const id = requiredId(raw.id);
  const name = requiredText(raw.name, NAME_MAX);
  if (id === null || name === null || !isFiniteNumber(raw.price)) return null;
  const portion: Portion = { id, name, price: raw.price, isDefault: raw.isDefault === true };
  if (isFiniteNumber(raw.factor) && raw.factor > 0) portion.factor = raw.factor;
  const overrides = listOf(raw.overrides, normalizePortionOverride);
  if (overrides.length > 0) portion.overrides = overrides;
  return portion;
}

export function normalizeRemovable(raw: unknown): Removable | null {
  if (!isRecord(raw)) return null;
  const id = requiredId(raw.id);
  const name = requiredText(raw.name, NAME_MAX);
  if (id === null || name === null) return null;
  const removable: Removable = {
    id,
    name,
    stockItemId: nonEmptyStringOrNull(raw.stockItemId),
    stockGroup: optionalText(raw.stockGroup, STOCK_GROUP_MAX),
  };
  if (raw.active === false) removable.active = false;
  return removable;
}

export function normalizeProduct(raw: unknown): Product | null {
  if (!isRecord(raw)) return null;
  const id = requiredId(raw.id);
  const name = requiredText(raw.name, NAME_MAX);
  if (id === null || name === null) return null;

  const price = isFiniteNumber(raw.price) && raw.price >= 0 ? roundMoney(raw.price) : 0;
  const stock = isFiniteNumber(raw.stock) && raw.stock >= 0 ? Math.floor(raw.stock) : null;
  const fingerprint =
    typeof raw.imageFingerprint === "string" && /^[0-9a-f]{64}$/.test(raw.imageFingerprint)
      ? raw.imageFingerprint
      : null;
  const imageRevision =
    isFiniteNumber(raw.imageRevision) && raw.imageRevision > 0 ? Math.floor(raw.imageRevision) : 0;

  const product: Product = {
    id,
    name,
    description: optionalText(raw.description, DESCRIPTION_MAX),
    price,
    stock,
    portions: listOf(raw.portions, normalizePortion),
    removables: listOf(Array.isArray(raw.removables) ? raw.removables : raw.contents, normalizeRemovable),
    sideProductIds: Array.isArray(raw.sideProductIds)
      ? raw.sideProductIds.filter((sid): sid is string => typeof sid === "string")
      : [],
    imageUrl: isValidImageUrl(raw.imageUrl) ? raw.imageUrl : null,
    imageStatus: oneOf(raw.imageStatus, IMAGE_STATUSES) ?? null,
    imageSource: oneOf(raw.imageSource, IMAGE_SOURCES) ?? null,
    imageLocked: raw.imageLocked === true,
    autoImage: raw.autoImage !== false,
    representative: raw.representative === true,
    imageFingerprint: fingerprint,
    imageRevision,
    barcode: optionalText(raw.barcode, BARCODE_MAX),
    stockItemId: nonEmptyStringOrNull(raw.stockItemId),
  };
  if (raw.active === false) product.active = false;
  if (raw.showOnTable === false) product.showOnTable = false;
  if (raw.showInQuickSale === false) product.showInQuickSale = false;
  if (raw.showInDelivery === false) product.showInDelivery = false;
  const stockMode = oneOf(raw.stockMode, STOCK_MODES);
  if (stockMode !== undefined) product.stockMode = stockMode;
  const sidePricing = oneOf(raw.sidePricing, SIDE_PRICINGS);
  if (sidePricing !== undefined) product.sidePricing = sidePricing;
  if (raw.sideRequired === true) product.sideRequired = true;
  return product;
}

export function normalizeCategory(raw: unknown): Category | null {
  if (!isRecord(raw)) return null;
  const id = requiredId(raw.id);
  const name = requiredText(raw.name, NAME_MAX);
  if (id === null || name === null || !Array.isArray(raw.products)) return null;
  const category: Category = {
    id,
    name,
    products: listOf(raw.products, normalizeProduct),
    description: optionalText(raw.description, DESCRIPTION_MAX),
  };
  if (isFiniteNumber(raw.order)) category.order = raw.order;
  if (raw.active === false) category.active = false;
  return category;
}

/** A category list from anywhere; anything but a list reads as empty. */
export function normalizeCategories(raw: unknown): Category[] {
  return listOf(raw, normalizeCategory);
}
