// The restaurant's stock book on the server: its records, the calls that
// read and change it, the one-time move of an older device-local book, and
// the links between counted cards and catalog products.

import { SESSION_CLOSED_TEXT, apiResult, jsonBody, type ApiResult } from "../../core/api";
import { newId } from "../../core/device";
import { CACHE_KEYS, RESTAURANT_KEYS, cleanText, isRecord, readCache, readJson, restaurantKey, writeCache } from "../../core/storage";
import { STOCK_UNITS, type Category, type Product, type StockUnit } from "../records";
import { effectiveStockMode } from "../rules";
import { getCatalog, saveCatalog } from "../store";
import { formatQuantity, parseQuantity } from "../quantity";

export type StockKind = "malzeme" | "adetli";

export interface StockCard {
  id: string;
  name: string;
  group: string;
  unit: StockUnit;
  qty: number;
  min: number;
  unitCost: number;
  kind: StockKind;
  productKey: string | null;
  saleConsumption: number;
  active: boolean;
}

export interface StockMovement {
  id: string;
  itemId: string;
  type: string;
  qty: number;
  note: string;
  createdAt: string;
  employee: string;
  qtyBefore: number | null;
  qtyAfter: number | null;
  supplier: string;
  sourceRef: string;
  unitCost: number | null;
}

export interface RecipeLine {
  id: string;
  productId: string;
  stockItemId: string;
  amount: number;
  unit?: StockUnit;
}

export interface StockBook {
  items: StockCard[];
  movements: StockMovement[];
  recipes: RecipeLine[];
  groups: string[];
  operatorName: string;
}

const DEFAULT_GROUP = "Diğer";

const num = (value: unknown): number | null => {
  if (typeof value === "number") return Number.isFinite(value) ? value : null;
  if (typeof value === "string" && value.trim() !== "") {
    const n = Number(value);
    return Number.isFinite(n) ? n : null;
  }
  return null;
};
const unitOf = (value: unknown): StockUnit | undefined =>
  typeof value === "string" && (STOCK_UNITS as readonly string[]).includes(value) ? (value as StockUnit) : undefined;

function readCard(raw: unknown): StockCard | null {
  if (!isRecord(raw) || typeof raw.id !== "string" || raw.id === "") return null;
  const name = cleanText(raw.name, 120);
  const unit = unitOf(raw.unit);
  const kind = raw.kind === "malzeme" || raw.kind === "adetli" ? raw.kind : null;
  if (name === "" || !unit || !kind) return null;
  const consumption = num(raw.saleConsumption);
  return {
    id: raw.id,
    name,
    group: cleanText(raw.group, 80) || DEFAULT_GROUP,
    unit,
    qty: num(raw.qty) ?? 0,
    min: num(raw.min) ?? 0,
    unitCost: num(raw.unitCost) ?? 0,
    kind,
    productKey: typeof raw.productKey === "string" && raw.productKey !== "" ? raw.productKey : null,
    saleConsumption: consumption !== null && consumption > 0 ? consumption : 1,
    active: raw.active !== false,
  };
}

function readMovement(raw: unknown): StockMovement | null {
  if (!isRecord(raw) || typeof raw.id !== "string" || typeof raw.itemId !== "string") return null;
  return {
    id: raw.id,
    itemId: raw.itemId,
    type: cleanText(raw.type, 40),
    qty: num(raw.qty) ?? 0,
    note: cleanText(raw.note, 300),
    createdAt: typeof raw.createdAt === "string" ? raw.createdAt : "",
    employee: cleanText(raw.employee, 120),
    qtyBefore: num(raw.qtyBefore),
    qtyAfter: num(raw.qtyAfter),
    supplier: cleanText(raw.supplier, 120),
    sourceRef: cleanText(raw.sourceRef, 120),
    unitCost: num(raw.unitCost),
  };
}

function readRecipeLine(raw: unknown): RecipeLine | null {
  if (!isRecord(raw)) return null;
  const { id, productId, stockItemId } = raw;
  const amount = num(raw.amount);
  if (typeof id !== "string" || typeof productId !== "string" || typeof stockItemId !== "string" || amount === null || amount <= 0) {
    return null;
  }
  const line: RecipeLine = { id, productId, stockItemId, amount };
  const unit = unitOf(raw.unit);
  if (unit) line.unit = unit;
  return line;
}

function listOf<T>(value: unknown, read: (raw: unknown) => T | null): T[] {
  return Array.isArray(value) ? value.map(read).filter((v): v is T => v !== null) : [];
}

export function readStockBook(raw: unknown): StockBook | null {
  if (!isRecord(raw)) return null;
  return {
    items: listOf(raw.items, readCard),
    movements: listOf(raw.movements, readMovement),
    recipes: listOf(raw.recipes, readRecipeLine),
    groups: listOf(raw.groups, (g) => (isRecord(g) ? cleanText(g.name, 80) || null : null)),
    operatorName: cleanText(raw.operatorName, 120) || "Sistem",
  };
}

// ---- calls ------------------------------------------------------------------------

/** A call in result style; a 401 reads as the closed session. */
async function call(path: string, body: unknown | undefined, fallback: string): Promise<ApiResult<Record<string, unknown>>> {
  const options = body === undefined ? {} : { method: "POST", ...jsonBody(body) };
  const result = await apiResult<Record<string, unknown>>(path, options, fallback);
  if (!result.ok && result.status === 401) return { ...result, message: SESSION_CLOSED_TEXT };
  return result;
}

export function cachedStockBook(restaurantId: string): StockBook | null {
  return readStockBook(readCache(CACHE_KEYS.stock(restaurantId)));
}

// ---- the older device-local book --------------------------------------------------

/** Cards and recipe lines of the older local book, kept under the restaurant id or "local". */
export function readOlderBook(restaurantId: string): { items: StockCard[]; recipes: RecipeLine[] } {
  const pick = (base: typeof RESTAURANT_KEYS.stockBook | typeof RESTAURANT_KEYS.recipes) =>
    readJson(restaurantKey(base, restaurantId)) ?? readJson(restaurantKey(base, null));
  const book = pick(RESTAURANT_KEYS.stockBook);
  const items = (isRecord(book) && Array.isArray(book.items) ? book.items : [])
    .map((raw: unknown): StockCard | null => {
      if (!isRecord(raw) || typeof raw.id !== "string" || typeof raw.name !== "string") return null;
      if (typeof raw.qty !== "number" || typeof raw.min !== "number" || typeof raw.unitCost !== "number") return null;
      const kind = raw.kind === "hazır ürün" ? "adetli" : raw.kind;
      return readCard({ ...raw, kind, group: typeof raw.group === "string" && raw.group.trim() !== "" ? raw.group : DEFAULT_GROUP });
    })
    .filter((c): c is StockCard => c !== null);
  const recipes = listOf(pick(RESTAURANT_KEYS.recipes), readRecipeLine);
  return { items, recipes };
}

// ---- loading ---------------------------------------------------------------------

export type StockLoad = { ok: true; book: StockBook } | { ok: false; message: string };

async function fetchBook(): Promise<StockLoad> {
  const result = await call("/auth/business/stock", undefined, "Stok kaydı açılamadı.");
  if (!result.ok) return { ok: false, message: result.message };
  const book = readStockBook(result);
  return book ? { ok: true, book } : { ok: false, message: "Stok kaydı açılamadı." };
}

/**
 * Reads the server's book; when it has no card yet and this device holds an
 * older local book, moves that over once and reads again. The answer is
 * cached and counted cards are linked to their products.
 */
export async function loadStockBook(restaurantId: string): Promise<StockLoad> {
  let load = await fetchBook();
  if (load.ok && load.book.items.length === 0) {
    const older = readOlderBook(restaurantId);
    if (older.items.length > 0 || older.recipes.length > 0) {
      const imported = await call("/auth/business/stock/import", older, "Stok kaydı açılamadı.");
      if (imported.ok) load = await fetchBook();
    }
  }
  if (!load.ok) return load;
  writeCache(CACHE_KEYS.stock(restaurantId), load.book);
  const linked = linkAfterLoad(getCatalog(restaurantId), load.book.items);
  if (linked) saveCatalog(restaurantId, linked);
  return load;
}

// ---- linking counted cards and products --------------------------------------------

function mapProducts(categories: readonly Category[], change: (p: Product) => Product): Category[] | null {
  let changed = false;
  const next = categories.map((category) => ({
    ...category,
    products: category.products.map((product) => {
      const out = change(product);
      if (out !== product) changed = true;
      return out;
    }),
  }));
  return changed ? next : null;
}

/** After a load: a product named by a counted card tracks it directly, unless it is on recipe or no tracking. */
export function linkAfterLoad(categories: readonly Category[], cards: readonly StockCard[]): Category[] | null {
  const byProduct = new Map<string, string>();
  for (const card of cards) if (card.kind === "adetli" && card.productKey && !byProduct.has(card.productKey)) byProduct.set(card.productKey, card.id);
  return mapProducts(categories, (product) => {
    const cardId = byProduct.get(product.id);
    if (!cardId) return product;
    const mode = effectiveStockMode(product);
    if (mode === "recipe" || mode === "none") return product;
    if (product.stockMode === "direct" && product.stockItemId === cardId) return product;
    return { ...product, stockMode: "direct", stockItemId: cardId };
  });
}

/** After saving a counted card that names a product: that product tracks it, no other product keeps it. */
export function linkAfterCardSave(categories: readonly Category[], card: StockCard): Category[] | null {
  if (card.kind !== "adetli" || !card.productKey) return null;
  return mapProducts(categories, (product) => {
    if (product.id === card.productKey) {
      return product.stockMode === "direct" && product.stockItemId === card.id ? product : { ...product, stockMode: "direct", stockItemId: card.id };
    }
    if (product.stockItemId !== card.id) return product;
    return { ...product, stockItemId: null, stockMode: product.stockMode === "direct" ? "recipe" : product.stockMode };
  });
}

// ---- writes ----------------------------------------------------------------------

export interface CardDraft {
  name: string;
  group: string;
  unit: StockUnit;
  kind: StockKind;
  /** Opening quantity; only a new card sends it. */
  qty: number;
  min: number;
  unitCost: number;
  saleConsumption?: number;
  productKey: string | null;
  active: boolean;
}

export type CardSave = { ok: true; card: StockCard; created: boolean; message: string } | { ok: false; message: string };

/**
 * Stores a card. `existing` is the card of the server's book being edited
 * (its id travels whatever form it has, also the older ids an import kept);
 * an existing card's quantity is the server's to keep, so none is sent.
 */
export async function saveStockCard(restaurantId: string, draft: CardDraft, existing: StockCard | null): Promise<CardSave> {
  const body: Record<string, unknown> = {
    name: draft.name.trim(),
    group: draft.group.trim() || DEFAULT_GROUP,
    unit: draft.unit,
    kind: draft.kind,
    min: draft.min,
    unitCost: draft.unitCost,
    saleConsumption: draft.saleConsumption && draft.saleConsumption > 0 ? draft.saleConsumption : 1,
    productKey: draft.kind === "adetli" ? draft.productKey : null,
    active: draft.active,
  };
  if (existing) body.id = existing.id;
  else body.qty = draft.qty;
  const result = await call("/auth/business/stock/items", body, "Stok kartı kaydedilemedi.");
  if (!result.ok) return { ok: false, message: result.message };
  const card = readCard(result.item);
  if (!card) return { ok: false, message: "Stok kartı kaydedilemedi." };
  const linked = linkAfterCardSave(getCatalog(restaurantId), card);
  if (linked) saveCatalog(restaurantId, linked);
  const created = result.created === true;
  return { ok: true, card, created, message: created ? "Stok kartı oluşturuldu." : "Stok kartı güncellendi." };
}

export type MovementType = "GIRIS" | "CIKIS" | "SAYIM";

export interface MovementDraft {
  itemId: string;
  type: MovementType;
  qty: number;
  note: string;
  supplier: string;
  unitCost: number | null;
}

export async function postMovement(draft: MovementDraft): Promise<{ ok: boolean; message: string }> {
  const result = await call(
    "/auth/business/stock/movements",
    {
      itemId: draft.itemId,
      type: draft.type,
      qty: draft.qty,
      note: draft.note.trim(),
      supplier: draft.supplier.trim() || null,
      unitCost: draft.type === "GIRIS" ? draft.unitCost : null,
      requestId: newId(),
    },
    "Stok işlemi kaydedilemedi.",
  );
  if (!result.ok) return { ok: false, message: result.message };
  return { ok: true, message: typeof result.message === "string" && result.message !== "" ? result.message : "Stok işlemi kaydedildi." };
}

/**
 * After a product was saved in the editor, with the book loaded: a directly
 * tracked product's card is stored again as its counted card; otherwise every
 * card linked to it lets go.
 */
export async function relinkAfterProductSave(
  restaurantId: string,
  product: Pick<Product, "id" | "stockMode" | "stockItemId">,
  book: StockBook,
): Promise<{ ok: boolean; message: string }> {
  const resave = (card: StockCard, change: Partial<StockCard>) =>
    saveStockCard(restaurantId, { ...card, ...change }, card);
  let failure: string | null = null;
  if (product.stockMode === "direct" && product.stockItemId) {
    const card = book.items.find((c) => c.id === product.stockItemId);
    if (card && (card.productKey !== product.id || card.kind !== "adetli")) {
      const saved = await resave(card, { productKey: product.id, kind: "adetli" });
      if (!saved.ok) failure = saved.message;
    }
  } else {
    for (const card of book.items.filter((c) => c.productKey === product.id)) {
      const saved = await resave(card, { productKey: null });
      if (!saved.ok) failure = saved.message;
    }
  }
  return failure ? { ok: false, message: failure } : { ok: true, message: "" };
}

// ---- recipes -----------------------------------------------------------------------

function lineSet(lines: readonly RecipeLine[]): string {
  return lines
    .map((l) => `${l.stockItemId}:${l.amount}:${l.unit ?? ""}`)
    .sort()
    .join("|");
}

/** Posts the lines of every product whose set of lines changed. */
export async function saveRecipes(
  before: readonly RecipeLine[],
  after: readonly RecipeLine[],
  cards: readonly StockCard[],
): Promise<{ ok: boolean; message: string }> {
  const products = new Set([...before, ...after].map((l) => l.productId));
  for (const productId of products) {
    const was = before.filter((l) => l.productId === productId);
    const now = after.filter((l) => l.productId === productId);
    if (lineSet(was) === lineSet(now)) continue;
    const lines = now.map((l) => {
      const micro = parseQuantity(l.amount);
      return {
        stockItemId: l.stockItemId,
        amount: micro === null ? String(l.amount) : formatQuantity(micro),
        unit: l.unit ?? cards.find((c) => c.id === l.stockItemId)?.unit ?? "kg",
      };
    });
    const result = await call("/auth/business/stock/recipes", { productKey: productId, lines }, "Reçete kaydedilemedi.");
    if (!result.ok) return { ok: false, message: result.message };
  }
  return { ok: true, message: "Reçete kaydedildi." };
}
