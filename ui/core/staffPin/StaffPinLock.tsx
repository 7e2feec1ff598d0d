import { useEffect, useLayoutEffect, useRef, useState } from "react";
import type { StaffOperator } from "./operator";
import { verifyStaffPin, WRONG_PIN_TEXT } from "./verifyStaffPin";
import "./staffPin.css";

export const OWNER_REQUIRED_TEXT = "Yönetici pini gerekli.";

/** Accepts only the owner; for the locks of owner-only screens. */
export function ownerOnly(operator: StaffOperator): string | null {
  return operator.roleCode === "owner" ? null : OWNER_REQUIRED_TEXT;
}

export interface StaffPinLockProps {
  /** Restaurant of the current scope: whose remembered PINs work offline. */
  restaurantId: string | null;
  title?: string;
  /** Given the operator, an error text to refuse it, or null. */
  validate?: (operator: StaffOperator) => string | null;
  showBackground?: boolean;
  backLabel?: string;
  onBack(): void;
  onUnlock(operator: StaffOperator): void;
}

const KEYS = ["1", "2", "3", "4", "5", "6", "7", "8", "9"];
const CARD_WIDTH = 360;
const CARD_HEIGHT = 560;

/** The keypad key a keyboard press stands for: a digit (top row or numpad), "erase" or "clear". */
export function padKey(event: Pick<KeyboardEvent, "key" | "code" | "ctrlKey" | "altKey" | "metaKey">): string | null {
  if (event.ctrlKey || event.altKey || event.metaKey) return null;
  if (/^[0-9]$/.test(event.key)) return event.key;
  // The numpad without Num Lock still means its digits here.
  const numpad = /^Numpad([0-9])$/.exec(event.code);
  if (numpad) return numpad[1];
  if (event.key === "Backspace") return "erase";
  if (event.key === "Escape") return "clear";
  return null;
}

function isTyping(target: EventTarget | null): boolean {
  return target instanceof HTMLElement && (target.isContentEditable || ["INPUT", "TEXTAREA", "SELECT"].includes(target.tagName));
}

/** Scale of the keypad card: at most 92 % of the area, 80 % when it is narrower than 700 pixels. */
export function keypadScale(width: number, height: number): number {
  if (width <= 0 || height <= 0) return 1;
  const share = width < 700 ? 0.8 : 0.92;
  return Math.min((width * share) / CARD_WIDTH, (height * share) / CARD_HEIGHT);
}

export function StaffPinLock({
  restaurantId,
  title = "Masa Takibi",
  validate,
  showBackground = true,
  backLabel = "Ana menü",
  onBack,
  onUnlock,
}: StaffPinLockProps) {
  const [digits, setDigits] = useState("");
  const [error, setError] = useState("");
  const [checking, setChecking] = useState(false);
  const busy = useRef(false);
  const alive = useRef(true);
  const area = useRef<HTMLDivElement>(null);
  const [scale, setScale] = useState(1);

  useEffect(() => {
    alive.current = true;
    return () => {
      alive.current = false;
    };
  }, []);

  useLayoutEffect(() => {
    const el = area.current;
    if (!el) return;
    const measure = () => setScale(keypadScale(el.clientWidth, el.clientHeight));
    measure();
    if (typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(measure);
    observer.observe(el);
    return () => observer.disconnect();
  }, []);

  const check = async (pin: string) => {
    busy.current = true;
    setChecking(true);
    let outcome: { operator: StaffOperator } | { message: string };
    try {
      const operator = await verifyStaffPin(pin, restaurantId);
      const refusal = validate?.(operator) ?? null;
      outcome = refusal ? { message: refusal } : { operator };
    } catch (e) {
      outcome = { message: e instanceof Error && e.message ? e.message : WRONG_PIN_TEXT };
    }
    busy.current = false;
    if (!alive.current) return;
    setChecking(false);
    if ("operator" in outcome) {
      onUnlock(outcome.operator);
    } else {
      setError(outcome.message);
      setDigits("");
    }
  };

  const press = (digit: string) => {
    setError("");
    if (busy.current || digits.length >= 4) return;
    const next = digits + digit;
    setDigits(next);
    if (next.length === 4) void check(next);
  };

  const erase = () => {
    setError("");
    if (busy.current) return;
    setDigits((d) => d.slice(0, -1));
  };

  const clear = () => {
    setError("");
    if (busy.current) return;
    setDigits("");
  };

  // The keyboard works the keypad on a desktop. Escape only clears: the back key leaves
  // the screen (or logs the waiter out), which a stray key press must not do.
  const keyActions = useRef({ press, erase, clear });
  keyActions.current = { press, erase, clear };
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.defaultPrevented || isTyping(event.target)) return;
      const key = padKey(event);
      if (key === null) return;
      event.preventDefault();
      const actions = keyActions.current;
      if (key === "erase") actions.erase();
      else if (key === "clear") actions.clear();
      else actions.press(key);
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, []);

  return (
    <div ref={area} className={`vp-pinlock${showBackground ? " vp-pinlock-picture" : ""}`}>
      <div className="vp-pinlock-card" style={{ transform: `scale(${scale})` }}>
        <h1 className="vp-pinlock-title">{title}</h1>
        <p className="vp-pinlock-hint">4 haneli pininizi girin.</p>
        <div className="vp-pinlock-dots" aria-label={`${digits.length} hane girildi`}>
          {[0, 1, 2, 3].map((i) => (
            <span key={i} className={`vp-pinlock-dot${i < digits.length ? " vp-pinlock-dot-full" : ""}`} />
          ))}
        </div>
        <p className="vp-pinlock-error" role="alert">
          {error}
        </p>
        <div className="vp-pinlock-keys">
          {KEYS.map((k) => (
            <button key={k} type="button" className="vp-pinlock-key" disabled={checking} onClick={() => press(k)}>
              {k}
            </button>
          ))}
          <button type="button" className="vp-pinlock-key vp-pinlock-back" onClick={onBack}>
            {backLabel}
          </button>
          <button type="button" className="vp-pinlock-key" disabled={checking} onClick={() => press("0")}>
            0
          </button>
          <button type="button" className="vp-pinlock-key" aria-label="Sil" disabled={checking} onClick={erase}>
            ⌫
          </button>
        </div>
      </div>
    </div>
  );
}
