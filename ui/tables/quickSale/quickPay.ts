// Paying a quick sale: the collect request through the cash register, then the
// count stock, the receipt and the texts the screen shows.

import { soldStockDeltas } from "../../catalog/countStock";
import { applyCountStock, getCatalog } from "../../catalog/store";
import { newId } from "../../core/device";
import { amountToMinor, liraToMinor } from "../../core/money";
import type { OrderSheet } from "../../delivery/orderSheet";
import { collectPayment } from "../../cash/cashApi";
import type { CashState } from "../../cash/records";
import { printErrorText, printSheet, reportPrintError } from "../../printing/print";
import { readPrinterSettings } from "../../printing/printerSettings";
import { MIXED_METHOD_ID, paymentMethodById } from "../paymentMethods";
import { appliedDiscountMinor, buildTenders, grossMinor, quickSaleRequest, type SaleRequest } from "../sale";
import { cartTotals, type Cart } from "./cart";

export const MIXED_INVALID_TEXT = "Nakit tutarı 0 ile toplam arasında olmalı.";
export const PAY_FAILED_TEXT = "Ödeme alınamadı.";
export const PAID_TEXT = "Ödeme alındı.";
export const PAID_QUEUED_TEXT = "Ödeme alındı. İnternet gelince sunucuya gönderilecek.";

export interface QuickPayment {
  restaurantId: string;
  cart: Cart;
  methodId: number;
  /** The mixed form's cash part as typed. */
  cashText: string;
  operatorName: string;
}

export type PayResult = { ok: true; queued: boolean } | { ok: false; message: string };

export type Collect = (request: SaleRequest) => Promise<CashState>;

/** The cart's amount due in kuruş, exactly as the server adds it up. */
export function dueMinor(cart: Cart): number {
  const gross = grossMinor(cart.lines);
  return gross - appliedDiscountMinor(gross, liraToMinor(cartTotals(cart).discount));
}

/** "Karttan alınacak": what the card takes after the typed cash part (unreadable reads 0), never below 0. */
export function cardRestMinor(cart: Cart, cashText: string): number {
  return Math.max(0, dueMinor(cart) - (amountToMinor(cashText) ?? 0));
}

/** The mixed form's check: the cash part and the card's rest both above 0. */
export function mixedRefusal(cart: Cart, cashText: string): string | null {
  return buildTenders(MIXED_METHOD_ID, dueMinor(cart), cashText).ok ? null : MIXED_INVALID_TEXT;
}

/** The receipt of a quick sale, for this device's receipt printers. */
export function quickSaleSheet(requestId: string, cart: Cart, methodId: number, now: Date): OrderSheet {
  const method = methodId === MIXED_METHOD_ID ? "Karma (Nakit + Kart)" : (paymentMethodById(methodId)?.name ?? "Nakit");
  return {
    id: requestId,
    siparisNo: requestId.replace(/-/g, "").slice(-6).toLocaleUpperCase("tr-TR"),
    durum: "Tamamlandı",
    siparisTarihi: now.toISOString(),
    platform: "Hızlı Satış",
    musteriAdi: "",
    adres: "",
    siparisTuru: "Hızlı Satış",
    odemeTuru: method,
    kaynak: "Hızlı Satış",
    urunler: cart.lines.map((line) => {
      const choices = [line.portionName, line.sideName ? `Yanında ${line.sideName}` : ""].filter((t) => t !== "").map((ad) => ({ ad, fiyat: 0 }));
      return {
        id: line.id,
        ad: line.name,
        adet: line.qty,
        birimFiyat: line.unitPrice,
        ...(choices.length > 0 ? { secimler: choices } : {}),
        ...(line.removed.length > 0 ? { cikarilan: [...line.removed] } : {}),
      };
    }),
    indirim: cartTotals(cart).discount,
    teslimatUcreti: 0,
  };
}

async function printReceipt(restaurantId: string, sheet: OrderSheet): Promise<void> {
  if (!readPrinterSettings(restaurantId).auto.quickSale) return;
  try {
    await printSheet(restaurantId, sheet, "", { source: "quick" });
  } catch (error) {
    reportPrintError(printErrorText("Fiş yazdırılamadı", error));
  }
}

/**
 * Records the sale through the cash register (sent, or queued when offline).
 * Once it is recorded or queued the sold units leave the kept counts, stopping
 * at 0, and the receipt prints when the printer settings ask for it.
 */
export async function payQuickSale(payment: QuickPayment, collect: Collect = (request) => collectPayment({ ...request })): Promise<PayResult> {
  const { restaurantId, cart, methodId, cashText, operatorName } = payment;
  const due = dueMinor(cart);
  const tenders = buildTenders(methodId, due, cashText);
  if (!tenders.ok) return { ok: false, message: MIXED_INVALID_TEXT };
  const requestId = newId();
  const categories = getCatalog(restaurantId);
  const request = quickSaleRequest({
    requestId,
    tenders: tenders.tenders,
    categories,
    lines: cart.lines,
    facts: { closedBy: operatorName, discountMinor: grossMinor(cart.lines) - due },
  });
  let state: CashState;
  try {
    state = await collect(request);
  } catch (error) {
    const message = error instanceof Error ? error.message.trim() : "";
    return { ok: false, message: message || PAY_FAILED_TEXT };
  }
  applyCountStock(restaurantId, soldStockDeltas(getCatalog(restaurantId), cart.lines));
  void printReceipt(restaurantId, quickSaleSheet(requestId, cart, methodId, new Date()));
  return { ok: true, queued: state.queued === true };
}
