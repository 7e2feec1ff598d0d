// The four-digit PIN pad of the cash pages: the fourth digit submits at once.
import { useState } from "react";

export interface CashPinDialogProps {
  title: string;
  text: string;
  /** Runs with the entered PIN; a thrown error's text is shown and the digits are cleared. */
  onPin(pin: string): Promise<void>;
  onClose(): void;
  /** "Vazgeç" in the pad (cash in/out) instead of the close button in the corner. */
  cancelInPad?: boolean;
}

const KEYS = ["1", "2", "3", "4", "5", "6", "7", "8", "9"];

export function CashPinDialog({ title, text, onPin, onClose, cancelInPad = false }: CashPinDialogProps) {
  const [digits, setDigits] = useState("");
  const [error, setError] = useState("");
  const [busy, setBusy] = useState(false);

  const press = (key: string) => {
    if (busy || digits.length >= 4) return;
    const next = digits + key;
    setDigits(next);
    setError("");
    if (next.length < 4) return;
    setBusy(true);
    onPin(next).catch((e: unknown) => {
      setDigits("");
      setError(e instanceof Error && e.message !== "" ? e.message : "Pin hatalı.");
    }).finally(() => setBusy(false));
  };

  return (
    <div className="vp-dialog-backdrop">
      <div className="vp-dialog vp-cash-pin" role="dialog" aria-modal="true" aria-label={title}>
        <div className="vp-cash-pin-head">
          <h3>{title}</h3>
          {cancelInPad ? null : (
            <button type="button" className="vp-button" aria-label="Pencereyi kapat" disabled={busy} onClick={onClose}>
              ×
            </button>
          )}
        </div>
        <p className="vp-dialog-text">{text}</p>
        <div className="vp-cash-pin-dots" aria-label={`${digits.length} hane girildi`}>
          {[0, 1, 2, 3].map((i) => (
            <span key={i} className={i < digits.length ? "vp-cash-pin-dot vp-cash-pin-dot-on" : "vp-cash-pin-dot"} />
          ))}
        </div>
        <p className="vp-dialog-error" role="alert">
          {error}
        </p>
        <div className="vp-cash-pin-keys">
          {KEYS.map((k) => (
            <button key={k} type="button" className="vp-button" disabled={busy} onClick={() => press(k)}>
              {k}
            </button>
          ))}
          {cancelInPad ? (
            <button type="button" className="vp-button" disabled={busy} onClick={onClose}>
              Vazgeç
            </button>
          ) : (
            <span />
          )}
          <button type="button" className="vp-button" disabled={busy} onClick={() => press("0")}>
            0
          </button>
          <button type="button" className="vp-button" aria-label="⌫" disabled={busy} onClick={() => setDigits(digits.slice(0, -1))}>
            ⌫
          </button>
        </div>
      </div>
    </div>
  );
}
