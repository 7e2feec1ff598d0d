// This computer's printer settings for a restaurant, read afresh at every print.

import { invoke, isDesktop } from "../core/host";
import { emitWindowEvent, readJson, restaurantKey, RESTAURANT_KEYS, WINDOW_EVENTS, writeJson } from "../core/storage";
import { normalizePrinterSettings, type PrinterSettings } from "./printerRecords";

export function readPrinterSettings(restaurantId: string | null | undefined): PrinterSettings {
  return normalizePrinterSettings(readJson(restaurantKey(RESTAURANT_KEYS.printers, restaurantId)));
}

/** Stores the settings (a refused write is ignored) and tells the other screens in every case. */
export function savePrinterSettings(restaurantId: string | null | undefined, settings: PrinterSettings): void {
  writeJson(restaurantKey(RESTAURANT_KEYS.printers, restaurantId), settings);
  emitWindowEvent(WINDOW_EVENTS.settingsChanged);
}

/** Printers installed in Windows, by name; null outside the desktop host or when the host cannot list them. */
export async function listWindowsPrinters(): Promise<string[] | null> {
  if (!isDesktop()) return null;
  try {
    const list = await invoke<unknown>("list_printers");
    if (!Array.isArray(list)) return null;
    return list.filter((name): name is string => typeof name === "string" && name.trim() !== "");
  } catch {
    return null;
  }
}
