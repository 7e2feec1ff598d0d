// The order sheet: the one shape every printed paper starts from (delivery
// orders, table bills, kitchen tickets, quick sales) and that the order detail
// drawer shows; and the board's row view of a delivery order.

import { paymentMethodById } from "../tables/paymentMethods";
import type { PackageOrder, PackageProduct } from "./packageOrder";
import { statusById, statusByName } from "./orderStatus";
import { platformKeyOf, platformLabel, type PlatformKey } from "./platforms";
import { lowerTr, roundMoney } from "./packageText";

export interface SheetChoice {
  ad: string;
  fiyat: number;
}

export interface SheetProduct {
  id: string;
  ad: string;
  adet: number;
  birimFiyat: number;
  secimler?: SheetChoice[];
  ekstralar?: SheetChoice[];
  cikarilan?: string[];
  not?: string;
}

export interface OrderSheet {
  id: string;
  siparisNo: string;
  durum: string;
  durumId?: number;
  siparisTarihi: string;
  platform: string;
  musteriAdi: string;
  telefon?: string;
  adres: string;
  ilce?: string;
  il?: string;
  musteriNotu?: string;
  siparisTuru: string;
  odemeTuru: string;
  kaynak: string;
  urunler: SheetProduct[];
  indirim: number;
  teslimatUcreti: number;
  faturaUrl?: string;
}

export interface PackageRow {
  id: string;
  velmorPosId?: string;
  statusId?: number;
  status?: string;
  siparisNo: string;
  platform: PlatformKey;
  musteriAdi: string;
  telefon?: string;
  adres: string;
  ilce?: string;
  il?: string;
  siparisZamani: string;
  toplamTutar: number;
  urunSayisi: number;
  odemeTuru?: string;
  musteriNotu?: string;
  siparisNotu?: string;
}

const NO_PAYMENT = "Ödeme Türü";

/** Items total as papers and the detail drawer print it: lines plus extras (once per line); choice prices excluded. */
export function sheetSubtotal(products: readonly SheetProduct[]): number {
  let sum = 0;
  for (const p of products) {
    sum += p.adet * p.birimFiyat;
    for (const extra of p.ekstralar ?? []) sum += extra.fiyat;
  }
  return roundMoney(sum);
}

export function toPackageRow(order: PackageOrder): PackageRow {
  const row: PackageRow = {
    id: order.id,
    siparisNo: order.orderNumber,
    platform: platformKeyOf(order),
    musteriAdi: order.client.name,
    adres: order.address.address1,
    siparisZamani: new Date(order.orderDate).toISOString(),
    toplamTutar: order.totalPrice,
    urunSayisi: order.products.reduce((n, p) => n + p.count, 0),
  };
  if (order.velmorPosId) row.velmorPosId = order.velmorPosId;
  const status = statusByName(order.statusText) ?? statusById(order.status);
  if (status) {
    row.statusId = status.id;
    row.status = status.name;
  }
  if (order.address.phone) row.telefon = order.address.phone;
  if (order.address.district) row.ilce = order.address.district;
  if (order.address.city) row.il = order.address.city;
  if (order.paymentMethod !== null) row.odemeTuru = paymentMethodById(order.paymentMethod)?.name ?? NO_PAYMENT;
  if (order.customerNote) row.musteriNotu = order.customerNote;
  if (order.orderNote) row.siparisNotu = order.orderNote;
  return row;
}

function sheetProduct(product: PackageProduct): SheetProduct {
  const extras = (product.extraIngredients ?? [])
    .filter((e) => e.name.trim() !== "")
    .map((e) => ({ ad: e.name.trim(), fiyat: e.price }));
  const removed = product.removedIngredients.map((r) => r.trim()).filter((r) => r !== "");
  const note = (product.note ?? "").trim();
  const excluded = new Set([...extras.map((e) => e.ad), ...removed, note].map(lowerTr));

  let choices: SheetChoice[] = [];
  for (const group of product.optionCategories) {
    for (const option of group.options) {
      const ad = option.name.tr.trim();
      if (ad && !excluded.has(lowerTr(ad))) choices.push({ ad, fiyat: option.price > 0 ? option.price : 0 });
    }
  }
  if (choices.length > 0) {
    if (choices.length === 1 && choices[0].fiyat <= 0 && product.optionPrice > 0) choices = [{ ...choices[0], fiyat: product.optionPrice }];
  } else {
    choices = product.displayInfo.options.tr
      .map((o) => o.trim())
      .filter((o) => o !== "" && !excluded.has(lowerTr(o)))
      .map((ad) => ({ ad, fiyat: 0 }));
  }

  // The unit price carries the option price, so the printed lines add up to
  // what the platform charges; the choices still show their own price.
  const sheet: SheetProduct = { id: product.id, ad: product.name.tr, adet: product.count, birimFiyat: product.priceWithOption };
  if (choices.length > 0) sheet.secimler = choices;
  if (extras.length > 0) sheet.ekstralar = extras;
  if (removed.length > 0) sheet.cikarilan = removed;
  if (note) sheet.not = note;
  return sheet;
}

export function toOrderSheet(order: PackageOrder): OrderSheet {
  const label = platformLabel(platformKeyOf(order));
  const urunler = order.products.map(sheetProduct);
  const subtotal = sheetSubtotal(urunler);
  const sheet: OrderSheet = {
    id: order.id,
    siparisNo: order.orderNumber,
    durum: order.statusText,
    durumId: order.status,
    siparisTarihi: new Date(order.orderDate).toISOString(),
    platform: label,
    musteriAdi: order.client.name,
    adres: order.address.address1,
    siparisTuru: "Paket Servis",
    odemeTuru: paymentMethodById(order.paymentMethod)?.name ?? NO_PAYMENT,
    kaynak: label,
    urunler,
    indirim: subtotal > order.totalPrice ? roundMoney(subtotal - order.totalPrice) : 0,
    // Whatever the platform charges beyond the items (its delivery or service
    // fee) is shown, so that the printed total is the amount to collect.
    teslimatUcreti: order.totalPrice > subtotal ? roundMoney(order.totalPrice - subtotal) : 0,
  };
  if (order.address.phone) sheet.telefon = order.address.phone;
  if (order.address.district) sheet.ilce = order.address.district;
  if (order.address.city) sheet.il = order.address.city;
  if (order.customerNote) sheet.musteriNotu = order.customerNote;
  return sheet;
}

export function rowToOrderSheet(row: PackageRow): OrderSheet {
  const label = platformLabel(row.platform);
  const sheet: OrderSheet = {
    id: row.id,
    siparisNo: row.siparisNo,
    durum: row.status ?? "",
    siparisTarihi: row.siparisZamani,
    platform: label,
    musteriAdi: row.musteriAdi,
    adres: row.adres,
    siparisTuru: "Paket Servis",
    odemeTuru: row.odemeTuru ?? NO_PAYMENT,
    kaynak: label,
    urunler: [],
    indirim: 0,
    teslimatUcreti: 0,
  };
  if (row.statusId !== undefined) sheet.durumId = row.statusId;
  if (row.telefon) sheet.telefon = row.telefon;
  if (row.ilce) sheet.ilce = row.ilce;
  if (row.il) sheet.il = row.il;
  if (row.musteriNotu) sheet.musteriNotu = row.musteriNotu;
  return sheet;
}
