import { apiJson, isNetworkFailure, jsonBody } from "../api";
import { defaultDeps, rememberPin, verifyOffline, type PinStoreDeps } from "./offlinePins";
import { normaliseOperator, withoutOperatorToken, type StaffOperator } from "./operator";

export const WRONG_PIN_TEXT = "Pin hatalı.";
export const NO_OFFLINE_PIN_TEXT =
  "İnternet yok. Bu PIN bu cihazda daha önce internetle doğrulanmadığı için çevrimdışı kullanılamıyor.";

export function lockedText(remainingMs: number): string {
  return `Çok fazla yanlış deneme. ${Math.ceil(remainingMs / 60000)} dakika sonra tekrar deneyin.`;
}

/**
 * Names the operator behind a PIN: the server decides when it can be reached;
 * without a connection the PINs remembered on this device decide.
 * restaurantId is the restaurant of the current scope (null before one is chosen).
 */
export async function verifyStaffPin(
  pin: string,
  restaurantId: string | null,
  deps: PinStoreDeps = defaultDeps,
): Promise<StaffOperator> {
  let answer: unknown;
  try {
    answer = await apiJson("/auth/business/staff/unlock", { method: "POST", ...jsonBody({ pin }) });
  } catch (error) {
    if (!isNetworkFailure(error)) throw error;
    const offline = await verifyOffline(restaurantId, pin, deps);
    switch (offline.kind) {
      case "ok":
        return offline.operator;
      case "locked":
        throw new Error(lockedText(offline.remainingMs));
      case "wrong":
        throw new Error(WRONG_PIN_TEXT);
      case "none":
        throw new Error(NO_OFFLINE_PIN_TEXT);
    }
  }
  const operator = normaliseOperator(answer);
  if (!operator) throw new Error(WRONG_PIN_TEXT);
  // The operator token proves an unlock made online; it never outlives the screen.
  void rememberPin(restaurantId, pin, withoutOperatorToken(operator), deps);
  return operator;
}
