import { useEffect, useId, type ReactNode } from "react";
import "./dialog.css";

export interface DialogProps {
  title: string;
  onClose(): void;
  /** Only the topmost dialog listens to Escape and outside clicks. */
  active?: boolean;
  children: ReactNode;
}

/** A modal box; Escape or a click outside closes it. */
export function Dialog({ title, onClose, active = true, children }: DialogProps) {
  const titleId = useId();
  useEffect(() => {
    if (!active) return;
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Escape") onClose();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [active, onClose]);
  return (
    <div className="vp-dialog-backdrop" onMouseDown={(e) => e.target === e.currentTarget && active && onClose()}>
      <div className="vp-dialog" role="dialog" aria-modal="true" aria-labelledby={titleId}>
        <h3 id={titleId}>{title}</h3>
        {children}
      </div>
    </div>
  );
}

export interface ConfirmDialogProps {
  title: string;
  text: string;
  confirmLabel: string;
  /** Red confirm button, for deletions. */
  danger?: boolean;
  onConfirm(): void;
  /** "Vazgeç", Escape and a click outside all answer no. */
  onCancel(): void;
}

export function ConfirmDialog({ title, text, confirmLabel, danger = false, onConfirm, onCancel }: ConfirmDialogProps) {
  return (
    <Dialog title={title} onClose={onCancel}>
      <p className="vp-dialog-text">{text}</p>
      <div className="vp-dialog-actions">
        <button type="button" className="vp-button" onClick={onCancel}>
          Vazgeç
        </button>
        <button type="button" className={`vp-button ${danger ? "vp-button-danger" : "vp-button-primary"}`} onClick={onConfirm}>
          {confirmLabel}
        </button>
      </div>
    </Dialog>
  );
}
