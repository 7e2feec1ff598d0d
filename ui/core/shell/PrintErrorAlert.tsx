import { useEffect, useState } from "react";
import { WINDOW_EVENTS } from "../storage";
import "./shell.css";

const ALERT_LIFE_MS = 12000;

/** Shows the latest print failure (window event "velmor-print-error") at the bottom of the window for 12 s. */
export function PrintErrorAlert() {
  const [error, setError] = useState<{ text: string; key: number } | null>(null);

  useEffect(() => {
    let key = 0;
    const onError = (event: Event) => {
      const detail = (event as CustomEvent<unknown>).detail;
      const text = typeof detail === "string" && detail.trim() !== "" ? detail : "Yazdırılamadı.";
      setError({ text, key: ++key });
    };
    window.addEventListener(WINDOW_EVENTS.printError, onError);
    return () => window.removeEventListener(WINDOW_EVENTS.printError, onError);
  }, []);

  useEffect(() => {
    if (!error) return;
    const timer = setTimeout(() => setError(null), ALERT_LIFE_MS);
    return () => clearTimeout(timer);
  }, [error]);

  if (!error) return null;
  return (
    <div className="vp-print-alert" role="alert">
      <span>{error.text}</span>
      <button type="button" className="vp-print-alert-close" aria-label="Kapat" onClick={() => setError(null)}>
        ×
      </button>
    </div>
  );
}
