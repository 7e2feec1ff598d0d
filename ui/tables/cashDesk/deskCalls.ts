// The cash desk's calls beyond the collect: the electronic guest check and the bill.

import { apiJson } from "../../core/api";
import { isRecord } from "../../core/storage";
import { printErrorText, printSheet, reportPrintError } from "../../printing/print";
import { submitPrintJob } from "../../printing/printJobs";
import { billSheet, billTitle, type OpenTable } from "./deskModel";

export const GUEST_CHECK_FAILED_TEXT = "e-Adisyon gönderilemedi. E-Fatura > e-Adisyonlar listesinden yeniden deneyin.";
export const BILL_SENT_TEXT = "Adisyon yazıcıya gönderildi.";
const BILL_FAILED_PREFIX = "Adisyon yazdırılamadı";

/** Whether this screen sends guest checks: only when the settings can be read and ask for it in the test environment. */
export async function guestChecksEnabled(): Promise<boolean> {
  try {
    const settings = await apiJson("/auth/business/einvoice/settings");
    return isRecord(settings) && settings.adisyonEnabled === true && settings.environment === "test";
  } catch {
    return false;
  }
}

/** Sends the sale's guest check; false when it did not go. */
export async function sendGuestCheck(requestId: string): Promise<boolean> {
  try {
    await apiJson(`/auth/business/einvoice/guestchecks/${encodeURIComponent(requestId)}/send`, { method: "POST" });
    return true;
  } catch {
    return false;
  }
}

/**
 * Hands the bill to the print queue; when no computer takes it (or the queue cannot
 * be reached) it prints on this computer's receipt printers. Answers whether the queue took it.
 */
export async function printBill(restaurantId: string, table: OpenTable, now = new Date()): Promise<boolean> {
  const sheet = billSheet(table, now);
  const title = billTitle(table);
  try {
    const { targets } = await submitPrintJob("bill", sheet.id, { title, siparis: sheet });
    if (targets > 0) return true;
  } catch {
    /* printed here instead */
  }
  try {
    await printSheet(restaurantId, sheet, title, { source: "table" });
  } catch (error) {
    reportPrintError(printErrorText(BILL_FAILED_PREFIX, error));
  }
  return false;
}
