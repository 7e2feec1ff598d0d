// This computer's printer settings for a restaurant, read afresh at every print.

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
