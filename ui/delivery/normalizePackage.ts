// Reads a delivery order payload in either dialect (platform keys in English,
// or the Turkish keys) into a PackageOrder, or nothing when it is unusable.

import { paymentMethodIdByName } from "../tables/paymentMethods";
import {
  assembleOrder,
  buildCartLines,
  itemsFor,
  NO_LOCATION,
  productsAmount,
  productTotals,
  readVelmorPosId,
  type CartItemInput,
  type OrderLocation,
  type PackageExtra,
  type PackageLine,
  type PackageOption,
  type PackageOptionCategory,
  type PackageOrder,
  type PackageProduct,
} from "./packageOrder";
import { resolveStatus } from "./orderStatus";
import { isManualPlatform, resolveProvider, type OrderProvider } from "./platforms";
import {
  clip,
  clipId,
  clipOrNull,
  isFiniteNumber,
  isObject,
  isOrderTime,
  MAX_PRODUCTS,
  MAX_QUANTITY,
  quantity,
  roundMoney,
} from "./packageText";

export function normalizePackage(payload: unknown): PackageOrder | null {
  if (!isObject(payload)) return null;
  if (typeof payload.siparisNo === "string" && typeof payload.orderNumber !== "string") return readTurkish(payload);
  if (typeof payload.orderNumber === "string") return readPlatform(payload);
  return null;
}

/** Normalises a list, dropping what does not normalise. */
export function normalizePackages(list: unknown): PackageOrder[] {
  if (!Array.isArray(list)) return [];
  const orders: PackageOrder[] = [];
  for (const payload of list) {
    const order = normalizePackage(payload);
    if (order) orders.push(order);
  }
  return orders;
}

const obj = (value: unknown): Record<string, unknown> => (isObject(value) ? value : {});

function isUsableId(id: string): boolean {
  return id !== "" && !id.startsWith("sample-");
}

function readPlatform(p: Record<string, unknown>): PackageOrder | null {
  const id = clip(p.id, 80);
  const orderNumber = clip(p.orderNumber, 40);
  const client = obj(p.client);
  const address = obj(p.address);
  const customer = obj(p.customer);
  const orderSource = obj(p.orderSource);
  const deliveryAddress = obj(client.deliveryAddress);

  const name =
    clip(client.name, 160) ||
    clip([clip(customer.firstName, 160), clip(customer.lastName, 160)].filter((w) => w !== "").join(" "), 160);
  const addressText = clip(address.address1, 500) || clip(deliveryAddress.address, 500);
  if (!isUsableId(id) || !orderNumber || !name || !addressText || !isOrderTime(p.orderDate)) return null;

  const products = readPlatformProducts(p.products);
  const lines = readPlatformLines(p.lines, products);
  const platform = (typeof orderSource.platform === "string" ? orderSource.platform.trim() : "") || "manual";
  const userInformation = isObject(p.userInformation) ? p.userInformation : obj(obj(p.rawPayload).userInformation);
  const appName = clip(userInformation.appName, 80) || clip(orderSource.sourceApp, 80);
  const sourceApp = clip(orderSource.sourceApp, 80) || appName || (isManualPlatform(platform) ? "VELMOR POS" : "");

  return assembleOrder({
    id,
    orderNumber,
    orderDate: p.orderDate,
    velmorPosId: readVelmorPosId(p.velmorPosId),
    name,
    address: addressText,
    phone: clip(address.phone, 40) || clip(client.phone, 40) || clip(client.clientPhoneNumber, 40),
    district: clip(address.district, 80) || clip(deliveryAddress.district, 80),
    city: clip(address.city, 80) || clip(deliveryAddress.city, 80),
    customerNote: clip(p.customerNote, 500) || clip(p.clientNote, 500),
    orderNote: clip(p.orderNote, 500),
    paymentMethod: isFiniteNumber(p.paymentMethod) ? p.paymentMethod : null,
    status: resolveStatus(p.status, p.statusText),
    platform,
    sourceApp,
    platformOrderId: clipOrNull(clipId(orderSource.platformOrderId, 40), 40),
    provider: readProvider(p.provider) ?? resolveProvider(platform, appName),
    location: readLocation(client.location),
    products,
    lines,
    totalPrice: isFiniteNumber(p.totalPrice) && p.totalPrice >= 0 ? roundMoney(p.totalPrice) : productsAmount(products),
  });
}

function readProvider(value: unknown): OrderProvider | null {
  if (!isObject(value)) return null;
  const provider = { slug: clip(value.slug, 40), kaynak: clip(value.kaynak, 80), alici: clip(value.alici, 40) };
  return provider.slug && provider.kaynak && provider.alici ? provider : null;
}

function firstOf(source: Record<string, unknown>, keys: readonly string[], accept: (n: number) => boolean): number | null {
  for (const key of keys) {
    const value = source[key];
    if (isFiniteNumber(value) && accept(value)) return value;
  }
  return null;
}

function readPlatformProducts(value: unknown): PackageProduct[] {
  if (!Array.isArray(value)) return [];
  const products: PackageProduct[] = [];
  value.slice(0, MAX_PRODUCTS).forEach((element, index) => {
    if (!isObject(element)) return;
    const nameField = element.name;
    const name = isObject(nameField)
      ? clip(nameField.tr, 160)
      : clip(obj(obj(element.displayInfo).title).tr, 160) || clip(nameField, 160);
    const reference =
      clipId(element.product, 80) || clipId(element.productId, 80) || clipId(element.id, 80) || String(index);
    const countValue = firstOf(element, ["count", "quantity", "amount"], (n) => n >= 1);
    // A quantity above the cap is damaged input: the entry is skipped rather than expanded.
    const count = countValue === null ? 0 : quantity(countValue);
    const priceValue = firstOf(element, ["price", "unitPrice", "sellingPrice", "paidPrice"], (n) => n >= 0);
    if (priceValue === null || !name || count < 1) return;
    const price = roundMoney(priceValue);
    const optionPrice = isFiniteNumber(element.optionPrice) ? roundMoney(element.optionPrice) : 0;
    const displayOptions = obj(obj(element.displayInfo).options).tr;
    const options = Array.isArray(displayOptions) ? displayOptions.filter((o): o is string => typeof o === "string") : [];
    products.push({
      id: clip(element.id, 40) || `pos-${index}`,
      count,
      product: reference,
      note: clipOrNull(element.note, 200),
      name: { tr: name, en: name },
      ...productTotals(count, price, optionPrice),
      optionCategories: readOptionGroups(element.optionCategories),
      displayInfo: { title: { tr: name, en: name }, options: { tr: [...options], en: [...options] } },
      removedIngredients: Array.isArray(element.removedIngredients)
        ? element.removedIngredients.filter((r): r is string => typeof r === "string").map((r) => clip(r, 80))
        : [],
      removedIngredientsV2: null,
      extraIngredients: readExtras(element.extraIngredients),
    });
  });
  return products;
}

function readExtras(value: unknown): PackageExtra[] | null {
  if (!Array.isArray(value)) return null;
  const extras: PackageExtra[] = [];
  for (const element of value) {
    if (!isObject(element)) continue;
    const name = clip(element.name, 80);
    if (!name) continue;
    extras.push({ name, price: isFiniteNumber(element.price) ? roundMoney(element.price) : 0 });
  }
  return extras.length > 0 ? extras : null;
}

const OPTION_PRICE_KEYS = ["price", "optionPrice", "totalPrice", "amount", "unitPrice", "extraPrice"] as const;

function readOptionGroups(value: unknown): PackageOptionCategory[] {
  if (!Array.isArray(value)) return [];
  const groups: PackageOptionCategory[] = [];
  for (const element of value) {
    if (!isObject(element) || !Array.isArray(element.options)) continue;
    const groupName = obj(element.name);
    const tr = clip(groupName.tr, 80);
    if (!tr) continue;
    const options: PackageOption[] = [];
    for (const option of element.options) {
      if (!isObject(option)) continue;
      const name = clip(obj(option.name).tr, 80);
      if (!name) continue;
      const priceSource = isObject(option.priceInfo) ? option.priceInfo : obj(option.pricing);
      const price =
        firstOf(option, OPTION_PRICE_KEYS, (n) => n > 0) ?? firstOf(priceSource, ["price"], (n) => n > 0) ?? 0;
      options.push({ name: { tr: name, en: name }, remoteCode: clipOrNull(option.remoteCode, 80), price: roundMoney(price), optionCategories: [] });
    }
    if (options.length > 0) groups.push({ name: { tr, en: clip(groupName.en, 80) || tr }, options });
  }
  return groups;
}

function readPlatformLines(value: unknown, products: readonly PackageProduct[]): PackageLine[] {
  if (Array.isArray(value)) {
    const lines: PackageLine[] = [];
    for (const element of value.slice(0, MAX_PRODUCTS)) {
      if (!isObject(element) || !Array.isArray(element.items) || element.items.length > MAX_QUANTITY) continue;
      const name = clip(element.name, 160);
      const productId = clip(element.productId, 80);
      if (!name || !productId || !isFiniteNumber(element.price)) continue;
      const items = [];
      for (const item of element.items) {
        if (!isObject(item) || item.isCancelled !== false) continue;
        const packageItemId = clip(item.packageItemId, 120);
        if (!packageItemId || !isFiniteNumber(item.lineItemId) || Math.floor(item.lineItemId) < 1) continue;
        items.push({ packageItemId, lineItemId: Math.floor(item.lineItemId), isCancelled: false as const });
      }
      if (items.length > 0) lines.push({ productId, name, price: roundMoney(element.price), items });
    }
    if (lines.length === products.length) return lines;
  }
  return products.map((p) => ({ productId: p.product, name: p.name.tr, price: p.price, items: itemsFor(p.id, p.count) }));
}

function coordinate(value: unknown, limit: number): number | null {
  let n: number;
  if (typeof value === "number") n = value;
  else if (typeof value === "string" && value.trim() !== "") n = Number(value.replace(",", "."));
  else return null;
  return Number.isFinite(n) && Math.abs(n) <= limit ? n : null;
}

function readLocation(value: unknown): OrderLocation {
  if (!isObject(value)) return { ...NO_LOCATION };
  // A null key is as good as a missing one: the next spelling is read.
  const lat = coordinate(value.lat ?? value.latitude, 90);
  const lon = coordinate(value.lon ?? value.lng ?? value.longitude, 180);
  if (lat === null || lon === null || (lat === 0 && lon === 0)) return { ...NO_LOCATION };
  return { lat, lon, text: clipOrNull(value.text, 300) };
}

function readTurkish(p: Record<string, unknown>): PackageOrder | null {
  const id = clip(p.id, 80);
  const orderNumber = clip(p.siparisNo, 40);
  const name = clip(p.musteriAdi, 160);
  const address = clip(p.adres, 500);
  const orderDate = typeof p.siparisZamani === "string" ? Date.parse(p.siparisZamani) : NaN;
  if (!isUsableId(id) || !orderNumber || !name || !address || !isOrderTime(orderDate)) return null;

  const cart: CartItemInput[] = [];
  if (Array.isArray(p.kalemler)) {
    for (const item of p.kalemler) {
      if (!isObject(item)) continue;
      if (typeof item.id !== "string" || typeof item.productId !== "string" || typeof item.name !== "string") continue;
      if (typeof item.unitPrice !== "number" || quantity(item.qty) < 1) continue;
      cart.push({
        id: item.id,
        productId: item.productId,
        name: item.name,
        unitPrice: item.unitPrice,
        qty: item.qty,
        portionId: typeof item.portionId === "string" ? item.portionId : null,
        portionName: typeof item.portionName === "string" ? item.portionName : "",
        sideProductId: typeof item.sideProductId === "string" ? item.sideProductId : null,
        sideName: typeof item.sideName === "string" ? item.sideName : "",
        removed: Array.isArray(item.removed) ? item.removed.filter((r) => typeof r === "string") : [],
      });
    }
  }
  const { products, lines } = buildCartLines(cart);
  const paymentText = typeof p.odemeTuru === "string" ? p.odemeTuru.trim() : "";
  return assembleOrder({
    id,
    orderNumber,
    orderDate,
    velmorPosId: readVelmorPosId(p.velmorPosId),
    name,
    address,
    phone: clip(p.telefon, 40),
    district: clip(p.ilce, 80),
    city: clip(p.il, 80),
    customerNote: clip(p.musteriNotu, 500),
    orderNote: clip(p.siparisNotu, 500),
    paymentMethod: paymentText ? paymentMethodIdByName(paymentText) : null,
    status: resolveStatus(p.statusId, p.status),
    platform: (typeof p.platform === "string" ? p.platform.trim() : "") || "Manuel",
    sourceApp: "",
    platformOrderId: null,
    provider: null,
    location: { ...NO_LOCATION },
    products,
    lines,
    totalPrice: products.length > 0 ? productsAmount(products) : isFiniteNumber(p.toplamTutar) && p.toplamTutar >= 0 ? roundMoney(p.toplamTutar) : 0,
  });
}
