// The one delivery order record every payload is turned into, and the steps
// all its builders share: cart-line building and the final assembly.

import { paymentMethodById } from "../tables/paymentMethods";
import { isManualPlatform, PROVIDERS, resolveProvider, type OrderProvider } from "./platforms";
import type { OrderStatus } from "./orderStatus";
import { clip, isFiniteNumber, lowerTr, MAX_PRODUCTS, quantity, roundMoney } from "./packageText";

export interface LocalizedText {
  tr: string;
  en: string;
}

export interface PackageOption {
  name: LocalizedText;
  remoteCode: string | null;
  price: number;
  optionCategories: [];
}

export interface PackageOptionCategory {
  name: LocalizedText;
  options: PackageOption[];
}

export interface PackageExtra {
  name: string;
  price: number;
}

export interface PackageProduct {
  id: string;
  count: number;
  product: string;
  note: string | null;
  name: LocalizedText;
  price: number;
  optionPrice: number;
  priceWithOption: number;
  totalPrice: number;
  totalOptionPrice: number;
  totalPriceWithOption: number;
  optionCategories: PackageOptionCategory[];
  displayInfo: { title: LocalizedText; options: { tr: string[]; en: string[] } };
  removedIngredients: string[];
  removedIngredientsV2: null;
  extraIngredients: PackageExtra[] | null;
}

export interface PackageItem {
  packageItemId: string;
  lineItemId: number;
  isCancelled: false;
}

export interface PackageLine {
  productId: string;
  name: string;
  price: number;
  items: PackageItem[];
}

export interface OrderLocation {
  lat: number | null;
  lon: number | null;
  text: string | null;
}

export interface PackageOrder {
  id: string;
  packageId: string;
  orderNumber: string;
  orderDate: number;
  velmorPosId?: string;
  source: "velmorpos";
  integrator: "velmorpos";
  orderSource: {
    type: string;
    integrator: "velmorpos";
    posOrderId: string;
    platform: string;
    platformOrderId: string | null;
    sourceApp: string;
  };
  provider: OrderProvider;
  customer: { id: null; firstName: string; lastName: string | null };
  address: { address1: string; address2: null; district: string | null; city: string | null; phone: string | null };
  client: {
    id: null;
    name: string;
    clientPhoneNumber: string | null;
    contactPhoneNumber: string | null;
    phone: string | null;
    location: OrderLocation;
    deliveryAddress: { id: null; address: string; city: string | null; district: string | null };
  };
  lines: PackageLine[];
  products: PackageProduct[];
  customerNote: string | null;
  clientNote: string | null;
  orderNote: string | null;
  totalPrice: number;
  paymentMethod: number | null;
  paymentMethodText: { tr: string | null; en: null };
  status: number;
  statusText: string;
  doNotKnock: null;
}

/** A cart item as the Turkish dialect and the manual order form carry it. */
export interface CartItemInput {
  id?: unknown;
  productId?: unknown;
  name?: unknown;
  unitPrice?: unknown;
  qty?: unknown;
  portionId?: unknown;
  portionName?: unknown;
  sideProductId?: unknown;
  sideName?: unknown;
  removed?: unknown;
}

/** The product's totals from count, unit price and option price. */
export function productTotals(count: number, price: number, optionPrice: number) {
  const priceWithOption = roundMoney(price + optionPrice);
  return {
    price,
    optionPrice,
    priceWithOption,
    totalPrice: roundMoney(price * count),
    totalOptionPrice: roundMoney(optionPrice * count),
    totalPriceWithOption: roundMoney(priceWithOption * count),
  };
}

/** One item per unit, numbered 1 … count after the entry id and a hyphen. */
export function itemsFor(entryId: string, count: number): PackageItem[] {
  const items: PackageItem[] = [];
  for (let n = 1; n <= count; n++) items.push({ packageItemId: `${entryId}-${n}`, lineItemId: n, isCancelled: false });
  return items;
}

function localized(text: string): LocalizedText {
  return { tr: text, en: text };
}

/** Products and lines from cart items (Turkish dialect and manual orders). */
export function buildCartLines(cart: readonly CartItemInput[]): { products: PackageProduct[]; lines: PackageLine[] } {
  const products: PackageProduct[] = [];
  const lines: PackageLine[] = [];
  for (const item of cart.slice(0, MAX_PRODUCTS)) {
    const name = clip(item.name, 160);
    const productId = clip(item.productId, 80);
    const lineId = clip(item.id, 80);
    const count = quantity(item.qty);
    if (!name || !productId || !lineId || !isFiniteNumber(item.unitPrice) || item.unitPrice < 0 || count < 1) continue;
    const price = roundMoney(item.unitPrice);

    const categories: PackageOptionCategory[] = [];
    const display: string[] = [];
    const portionId = typeof item.portionId === "string" ? clip(item.portionId, 80) : "";
    if (portionId) {
      const portionName = clip(item.portionName, 80) || "Porsiyon";
      categories.push({
        name: { tr: "Porsiyon", en: "Portion" },
        options: [{ name: localized(portionName), remoteCode: portionId, price: 0, optionCategories: [] }],
      });
      display.push(portionName);
    }
    const sideId = typeof item.sideProductId === "string" ? clip(item.sideProductId, 80) : "";
    const sideName = clip(item.sideName, 80);
    if (sideId && sideName) {
      categories.push({
        name: { tr: "Yan Ürün", en: "Side Product" },
        options: [{ name: localized(sideName), remoteCode: sideId, price: 0, optionCategories: [] }],
      });
      display.push(sideName);
    }
    const removed = Array.isArray(item.removed) ? item.removed.map((r) => clip(r, 80)).filter((r) => r !== "") : [];

    const entryId = `pos-${products.length}`;
    products.push({
      id: entryId,
      count,
      product: productId,
      note: null,
      name: localized(name),
      ...productTotals(count, price, 0),
      optionCategories: categories,
      displayInfo: { title: localized(name), options: { tr: [...display], en: [...display] } },
      removedIngredients: removed,
      removedIngredientsV2: null,
      extraIngredients: null,
    });
    lines.push({ productId, name, price, items: itemsFor(lineId, count) });
  }
  return { products, lines };
}

/**
 * What the products cost: their totals with options plus their priced extras
 * (an extra is charged once per entry). Used when no order total is given, so
 * priced extras are collected rather than printed as a discount.
 */
export function productsAmount(products: readonly PackageProduct[]): number {
  let sum = 0;
  for (const p of products) {
    sum += p.totalPriceWithOption;
    for (const extra of p.extraIngredients ?? []) sum += extra.price;
  }
  return roundMoney(sum);
}

/** What every builder has found, before assembly. */
export interface OrderParts {
  id: string;
  orderNumber: string;
  orderDate: number;
  velmorPosId: string | null;
  name: string;
  address: string;
  phone: string;
  district: string;
  city: string;
  customerNote: string;
  orderNote: string;
  paymentMethod: number | null;
  status: OrderStatus;
  platform: string;
  sourceApp: string;
  platformOrderId: string | null;
  provider: OrderProvider | null;
  location: OrderLocation;
  products: PackageProduct[];
  lines: PackageLine[];
  totalPrice: number;
}

export const NO_LOCATION: OrderLocation = { lat: null, lon: null, text: null };

const orNull = (text: string): string | null => (text === "" ? null : text);

export function assembleOrder(parts: OrderParts): PackageOrder {
  const manual = isManualPlatform(parts.platform);
  const sourceApp = parts.sourceApp || (manual ? "VELMOR POS" : "");
  const provider = parts.provider ?? (manual ? { ...PROVIDERS.manual } : resolveProvider(parts.platform, sourceApp));
  const words = parts.name.split(/\s+/).filter((w) => w !== "");
  const phone = orNull(parts.phone);
  const district = orNull(parts.district);
  const city = orNull(parts.city);
  const method = paymentMethodById(parts.paymentMethod);
  const note = orNull(parts.customerNote);
  const order: PackageOrder = {
    id: parts.id,
    packageId: parts.id,
    orderNumber: parts.orderNumber,
    orderDate: parts.orderDate,
    source: "velmorpos",
    integrator: "velmorpos",
    orderSource: {
      type: manual ? "manual" : parts.platform,
      integrator: "velmorpos",
      posOrderId: parts.id,
      platform: manual ? "manual" : lowerTr(parts.platform),
      platformOrderId: parts.platformOrderId,
      sourceApp,
    },
    provider,
    customer: { id: null, firstName: words[0] ?? "", lastName: words.length > 1 ? words.slice(1).join(" ") : null },
    address: { address1: parts.address, address2: null, district, city, phone },
    client: {
      id: null,
      name: parts.name,
      clientPhoneNumber: phone,
      contactPhoneNumber: phone,
      phone,
      location: parts.location,
      deliveryAddress: { id: null, address: parts.address, city, district },
    },
    lines: parts.lines,
    products: parts.products,
    customerNote: note,
    clientNote: note,
    orderNote: orNull(parts.orderNote),
    totalPrice: parts.totalPrice,
    paymentMethod: method ? method.id : null,
    paymentMethodText: { tr: method ? method.name : null, en: null },
    status: parts.status.id,
    statusText: parts.status.name,
    doNotKnock: null,
  };
  if (parts.velmorPosId) order.velmorPosId = parts.velmorPosId;
  return order;
}

/** The system's own ten-digit order number, or null. */
export function readVelmorPosId(value: unknown): string | null {
  if (typeof value !== "string") return null;
  const trimmed = value.trim();
  return /^[0-9]{10}$/.test(trimmed) ? trimmed : null;
}
