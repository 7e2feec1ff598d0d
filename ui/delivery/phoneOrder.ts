// Phone and counter orders: the customer directory built from the board's orders,
// phone and name matching, the cart with its stock checks, and the next manual number.

import type { Product } from "../catalog/records";
import type { OrderedItem } from "../tables/ticket";
import { requiresSide, unitPriceFor } from "../catalog/rules";
import type { PackageOrder } from "./packageOrder";
import type { PackageRow } from "./orderSheet";
import { lowerTr, roundMoney } from "./packageText";

export const NO_ADDRESS = "Adres eklenmedi";

export interface CustomerForm {
  phone: string;
  name: string;
  address: string;
  note: string;
}

export interface CustomerEntry {
  key: string;
  phone: string;
  name: string;
  addresses: Array<{ address: string }>;
}

/** Digits of a phone without the country code or trunk zero. */
export function phoneDigits(phone: string): string {
  let digits = phone.replace(/\D/g, "");
  if (digits.startsWith("0090")) digits = digits.slice(4);
  if (digits.startsWith("90")) digits = digits.slice(2);
  if (digits.startsWith("0")) digits = digits.slice(1);
  return digits;
}

export function samePhone(a: string, b: string): boolean {
  const x = phoneDigits(a);
  return x.length >= 10 && x === phoneDigits(b);
}

const nameKey = (name: string) => lowerTr(name.trim());

export function buildDirectory(rows: readonly PackageRow[]): CustomerEntry[] {
  const byKey = new Map<string, CustomerEntry>();
  for (const row of rows) {
    const phone = (row.telefon ?? "").trim();
    const name = row.musteriAdi.trim();
    const digits = phoneDigits(phone);
    const key = digits.length >= 10 ? `tel:${digits}` : name ? `ad:${lowerTr(name)}` : null;
    if (!key) continue;
    let entry = byKey.get(key);
    if (!entry) {
      entry = { key, phone, name, addresses: [] };
      byKey.set(key, entry);
    }
    const address = row.adres.trim();
    if (address && address !== NO_ADDRESS && !entry.addresses.some((a) => a.address === address)) entry.addresses.push({ address });
  }
  return [...byKey.values()];
}

export function entryMatches(entry: CustomerEntry, phone: string, name: string): boolean {
  return samePhone(entry.phone, phone) || (entry.name !== "" && nameKey(entry.name) === nameKey(name));
}

/** "Kayıtlı numaralar": entries whose digits contain the typed ones (at least 3). */
export function phoneSuggestions(directory: readonly CustomerEntry[], phone: string, matched: CustomerEntry | null): CustomerEntry[] {
  const typed = phoneDigits(phone);
  if (typed.length < 3 || (matched && matched.phone === phone)) return [];
  return directory.filter((e) => phoneDigits(e.phone).includes(typed));
}

/** "Kayıtlı isimler": entries whose names contain the typed name (at least 2 characters). */
export function nameSuggestions(directory: readonly CustomerEntry[], name: string, matched: CustomerEntry | null): CustomerEntry[] {
  const typed = nameKey(name);
  if (typed.length < 2 || (matched && nameKey(matched.name) === typed)) return [];
  return directory.filter((e) => lowerTr(e.name).includes(typed));
}

export function suggestionText(entry: CustomerEntry): string {
  return [entry.name, entry.phone, entry.addresses.length > 0 ? `${entry.addresses.length} adres` : ""].filter(Boolean).join(" · ");
}

export interface CustomerState {
  form: CustomerForm;
  matched: CustomerEntry | null;
  /** The saved addresses offered, the selected one, and whether the address entry shows. */
  addresses: Array<{ address: string }>;
  selected: number | null;
  addressEntry: boolean;
}

export function applyEntry(state: CustomerState, entry: CustomerEntry): CustomerState {
  return {
    form: { ...state.form, phone: entry.phone || state.form.phone, name: entry.name || state.form.name, address: entry.addresses[0]?.address ?? "" },
    matched: entry,
    addresses: entry.addresses,
    selected: entry.addresses.length > 0 ? 0 : null,
    addressEntry: entry.addresses.length === 0,
  };
}

/** Typing into the phone or the name: recall a customer, or forget one no longer meant. */
export function typeInto(state: CustomerState, directory: readonly CustomerEntry[], field: keyof CustomerForm, value: string): CustomerState {
  const form = { ...state.form, [field]: value };
  if (field === "phone") {
    const entry = directory.find((e) => samePhone(e.phone, value));
    if (entry) return applyEntry({ ...state, form }, entry);
  }
  if (field === "name") {
    const typed = nameKey(value);
    const same = typed.length >= 2 ? directory.filter((e) => nameKey(e.name) === typed) : [];
    if (same.length === 1) return applyEntry({ ...state, form }, same[0]);
  }
  // Another number is another customer, even under the same name.
  const entry = state.matched;
  const stillMatched =
    entry && field === "phone" && phoneDigits(entry.phone).length >= 10 ? samePhone(entry.phone, value) : entry && entryMatches(entry, form.phone, form.name);
  if (entry && (field === "phone" || field === "name") && !stillMatched) {
    return { form, matched: null, addresses: [], selected: null, addressEntry: true };
  }
  return { ...state, form };
}

/** The next manual number: one above the largest integer number held, from 1000. */
export function nextOrderNumber(orders: readonly PackageOrder[]): string {
  let highest = 1000;
  for (const o of orders) if (/^\d+$/.test(o.orderNumber) && Number(o.orderNumber) > highest) highest = Number(o.orderNumber);
  return String(highest + 1);
}

export type CartLine = OrderedItem;

export interface ChosenOptions {
  portionId: string | null;
  removedIds: string[];
  sideProductId: string | null;
}

export const STOCK_SHORT_TEXT = "Stok yetersiz.";
export const SIDE_NEEDED_TEXT = "Yanında verilecek ürünü seçin.";

function unitsInUse(cart: readonly CartLine[], productId: string): number {
  return cart.reduce((n, l) => n + (l.productId === productId || l.sideProductId === productId ? l.qty : 0), 0);
}

/** Whether one more unit of the product (and its side) is there; no stock value means unlimited. */
export function oneMoreAvailable(cart: readonly CartLine[], products: readonly Product[], productId: string, sideProductId: string | null): boolean {
  return [productId, sideProductId].every((id) => {
    if (!id) return true;
    const stock = products.find((p) => p.id === id)?.stock;
    return stock === null || stock === undefined || unitsInUse(cart, id) + 1 <= stock;
  });
}

/** Adds a unit with the chosen options; gives the new cart or the notice that refuses it. */
export function addToCart(
  cart: readonly CartLine[],
  products: readonly Product[],
  product: Product,
  options: ChosenOptions,
  newId: () => string,
): { cart: CartLine[] } | { notice: string } {
  if (requiresSide(product) && !options.sideProductId) return { notice: SIDE_NEEDED_TEXT };
  if (!oneMoreAvailable(cart, products, product.id, options.sideProductId)) return { notice: STOCK_SHORT_TEXT };
  const side = options.sideProductId ? products.find((p) => p.id === options.sideProductId) ?? null : null;
  const removed = product.removables
    .filter((r) => r.active !== false && options.removedIds.includes(r.id))
    .map((r) => r.name)
    .sort((a, b) => a.localeCompare(b, "tr"));
  const portion = options.portionId ? product.portions.find((p) => p.id === options.portionId) ?? null : null;
  const unitPrice = unitPriceFor(product, portion?.id ?? null, side?.price ?? null);
  const same = cart.findIndex(
    (l) => l.productId === product.id && l.portionId === (portion?.id ?? null) && l.sideProductId === (side?.id ?? null) && l.unitPrice === unitPrice && l.removed.join("\u0000") === removed.join("\u0000"),
  );
  if (same >= 0) return { cart: cart.map((l, i) => (i === same ? { ...l, qty: l.qty + 1 } : l)) };
  const line: CartLine = {
    id: newId(),
    productId: product.id,
    name: product.name,
    portionId: portion?.id ?? null,
    portionName: portion ? portion.name.trim() || "Porsiyon" : "",
    unitPrice,
    qty: 1,
    removed,
    sideProductId: side?.id ?? null,
    sideName: side?.name ?? "",
  };
  return { cart: [...cart, line] };
}

export function cartTotal(cart: readonly CartLine[]): number {
  return roundMoney(cart.reduce((s, l) => s + l.unitPrice * l.qty, 0));
}

export function lineDescription(line: CartLine): string {
  return [line.portionName, line.removed.join(", "), line.sideName ? `Yanında ${line.sideName}` : ""].filter(Boolean).join(" · ");
}
