// The window title: brand, the restaurant code and, once known, the connection state.
import type { RootState } from "./boot";
import { DEVICE_KEYS, readText, writeText } from "./storage";

const FIVE_DIGITS = /^\d{5}$/;

export interface TitleInput {
  state: RootState;
  waitingForInternet: boolean;
  online: boolean;
  rememberedCode: string | null;
}

/** The code the current state shows: the selected restaurant's, or the only listed one's. */
export function stateRestaurantCode(state: RootState): string | null {
  if (state.kind !== "home" && state.kind !== "choose") return null;
  const { restaurants, selection } = state.session;
  const selected = selection ? restaurants.find((r) => r.id === selection.restaurantId) : undefined;
  if (selected) return selected.code;
  return restaurants.length === 1 ? restaurants[0].code : null;
}

/** The title text, and the code to remember on this device (only five digits), if any. */
export function windowTitle(input: TitleInput): { title: string; remember: string | null } {
  const found = stateRestaurantCode(input.state);
  const code = found ?? input.rememberedCode;
  let title = code !== null && FIVE_DIGITS.test(code) ? `VELMOR POS | Restoran Id : ${code}` : "VELMOR POS";
  if (input.state.kind !== "boot" || input.waitingForInternet) {
    title += ` | ${input.online ? "Bağlantı Kuruldu" : "Bağlantı Başarısız"}`;
  }
  return { title, remember: found !== null && FIVE_DIGITS.test(found) ? found : null };
}

export function readRememberedCode(): string | null {
  return readText(DEVICE_KEYS.restaurantCode);
}

export function rememberCode(code: string): void {
  if (FIVE_DIGITS.test(code)) writeText(DEVICE_KEYS.restaurantCode, code);
}
