// Sending papers to this computer's printers through the desktop host.

import type { OrderSheet } from "../delivery/orderSheet";
import { invoke, isDesktop } from "../core/host";
import { emitWindowEvent, WINDOW_EVENTS } from "../core/storage";
import { rasterizeLogo } from "./logo";
import type { PrinterRecord, PrinterRole, ReceiptLayout } from "./printerRecords";
import { readPrinterSettings } from "./printerSettings";
import { playPrintSound, type PrintSource } from "./printSound";
import { renderTicket } from "./renderTicket";

export const DESKTOP_ONLY_TEXT = "Yazdırma yalnızca masaüstü uygulamasında çalışır.";
export const PRINT_FAILED_TEXT = "Yazdırılamadı.";
export const NO_PRINTER_TEXT = "Aktif fiş yazıcısı tanımlı değil. Ayarlar > Yazıcı bölümünden ekleyin.";

function failureText(error: unknown): string {
  const message = error instanceof Error ? error.message : typeof error === "string" ? error : "";
  return message.trim() !== "" ? message : PRINT_FAILED_TEXT;
}

/** Moves the bytes unchanged to the printer; fails with the host's message. */
export async function sendToPrinter(printer: PrinterRecord, bytes: readonly number[]): Promise<void> {
  if (!isDesktop()) throw new Error(DESKTOP_ONLY_TEXT);
  try {
    await invoke("print_raw", { connection: printer.connection, address: printer.address, port: printer.port, data: bytes });
  } catch (error) {
    throw new Error(failureText(error));
  }
}

/** Renders the sheet once and sends every copy in one host call. */
export async function printOnPrinter(
  printer: PrinterRecord,
  sheet: OrderSheet,
  title: string,
  layout: ReceiptLayout,
  role: PrinterRole,
): Promise<void> {
  const logo = role === "receipt" && layout.logo && layout.showLogo ? await rasterizeLogo(layout.logo, layout.paperWidth) : null;
  const one = renderTicket(sheet, layout, printer, title, role, logo);
  const all: number[] = [];
  for (let copy = 0; copy < Math.max(1, printer.copies); copy++) for (const b of one) all.push(b);
  await sendToPrinter(printer, all);
}

export interface PrintSheetOptions {
  kitchen?: boolean;
  source?: PrintSource;
}

/** Prints on every enabled printer of the matching role, one after the other. */
export async function printSheet(
  restaurantId: string | null | undefined,
  sheet: OrderSheet,
  title: string,
  options: PrintSheetOptions = {},
): Promise<void> {
  const settings = readPrinterSettings(restaurantId);
  const role: PrinterRole = options.kitchen ? "kitchen" : "receipt";
  const printers = settings.printers.filter((p) => p.enabled && p.role === role);
  if (printers.length === 0) throw new Error(NO_PRINTER_TEXT);
  const failures: string[] = [];
  let printed = 0;
  for (const printer of printers) {
    try {
      await printOnPrinter(printer, sheet, title, settings.layout, printer.role);
      printed++;
    } catch (error) {
      failures.push(`${printer.name}: ${failureText(error)}`);
    }
  }
  if (printed > 0) playPrintSound(restaurantId, options.source ?? "package");
  if (failures.length > 0) throw new Error(failures.join(" | "));
}

/** The editor's test print: the printer's own role, then the sound without a source. */
export async function printTest(
  restaurantId: string | null | undefined,
  printer: PrinterRecord,
  sheet: OrderSheet,
  title: string,
  layout: ReceiptLayout,
): Promise<void> {
  await printOnPrinter(printer, sheet, title, layout, printer.role);
  playPrintSound(restaurantId);
}

/** Hands a print failure to the home shell's alert. */
export function reportPrintError(message: string): void {
  emitWindowEvent(WINDOW_EVENTS.printError, message);
}

/** "{prefix}: {message}" for the background print triggers, e.g. "Fiş yazdırılamadı: …". */
export function printErrorText(prefix: string, error: unknown): string {
  const message = error instanceof Error ? error.message : typeof error === "string" ? error : "";
  return `${prefix}: ${message.trim() !== "" ? message : "Bilinmeyen hata"}`;
}
