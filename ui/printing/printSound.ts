// The printer sound after a successful print, when this computer's settings allow it.

import { readPrinterSettings } from "./printerSettings";

export type PrintSource = "table" | "quick" | "package";

// Served from the interface root (assets/public/sounds).
export const PRINTER_SOUND_URL = "sounds/yazici-sesi.mp3";

let player: HTMLAudioElement | null = null;

export function playPrintSound(restaurantId: string | null | undefined, source?: PrintSource): void {
  const settings = readPrinterSettings(restaurantId);
  if (!settings.sound || (source !== undefined && !settings.soundSources[source])) return;
  try {
    player ??= new Audio(PRINTER_SOUND_URL);
    player.currentTime = 0;
    void player.play()?.catch(() => {});
  } catch {
    /* a sound that cannot play is not a print failure */
  }
}
