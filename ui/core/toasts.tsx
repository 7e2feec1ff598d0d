// Short notifications at the top corner of a shell: at most three, each gone after 5 s.
import { useEffect, useSyncExternalStore } from "react";
import "./toasts.css";

export interface Toast {
  id: number;
  title: string;
  detail: string;
  /** Section to open when the entry is pressed (the main shell opens "qr" for "qr", nothing for "none", else "package"). */
  target?: string;
}

export type ToastInput = Omit<Toast, "id">;

const TOAST_LIFE_MS = 5000;
const MAX_TOASTS = 3;

export class ToastStore {
  private items: Toast[] = [];
  private nextId = 1;
  private readonly listeners = new Set<() => void>();

  /** Keeps the two newest entries and appends the new one. */
  push = (input: ToastInput): number => {
    const id = this.nextId++;
    this.items = [...this.items.slice(-(MAX_TOASTS - 1)), { ...input, id }];
    this.emit();
    return id;
  };

  close = (id: number): void => {
    const next = this.items.filter((t) => t.id !== id);
    if (next.length === this.items.length) return;
    this.items = next;
    this.emit();
  };

  getSnapshot = (): Toast[] => this.items;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  private emit(): void {
    for (const listener of [...this.listeners]) listener();
  }
}

function ToastItem({ toast, onClose, onOpen }: { toast: Toast; onClose: () => void; onOpen: () => void }) {
  useEffect(() => {
    const timer = setTimeout(onClose, TOAST_LIFE_MS);
    return () => clearTimeout(timer);
    // The life of an entry starts when it appears; later renders do not restart it.
  }, []);
  return (
    <div className="vp-toast" role="status">
      <button type="button" className="vp-toast-body" onClick={onOpen}>
        <span className="vp-toast-title">{toast.title}</span>
        <span className="vp-toast-detail">{toast.detail}</span>
      </button>
      <button type="button" className="vp-toast-close" aria-label="Kapat" onClick={onClose}>
        ×
      </button>
    </div>
  );
}

/** Draws the store's entries; pressing one closes it and hands it to `onOpen`. */
export function ToastStack({ store, onOpen }: { store: ToastStore; onOpen?: (toast: Toast) => void }) {
  const items = useSyncExternalStore(store.subscribe, store.getSnapshot, store.getSnapshot);
  if (items.length === 0) return null;
  return (
    <div className="vp-toast-stack">
      {items.map((toast) => (
        <ToastItem
          key={toast.id}
          toast={toast}
          onClose={() => store.close(toast.id)}
          onOpen={() => {
            store.close(toast.id);
            onOpen?.(toast);
          }}
        />
      ))}
    </div>
  );
}
