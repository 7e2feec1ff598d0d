// The name and bulk-add dialogs of the layout editor; typing clears a dialog's error.

import { useState, type FormEvent } from "react";
import { Dialog } from "../../core/dialog/Dialog";
import { parseBulkCount, TEXTS } from "./layoutCommands";

interface NameDialogProps {
  title: string;
  label: string;
  placeholder?: string;
  initial?: string;
  confirmLabel: string;
  onClose(): void;
  /** Answers the refusal text, or null when the name was taken. */
  onSubmit(name: string): string | null;
}

export function NameDialog({ title, label, placeholder, initial = "", confirmLabel, onClose, onSubmit }: NameDialogProps) {
  const [name, setName] = useState(initial);
  const [error, setError] = useState("");
  const submit = (e: FormEvent) => {
    e.preventDefault();
    setError(onSubmit(name) ?? "");
  };
  return (
    <Dialog title={title} onClose={onClose}>
      <form onSubmit={submit}>
        <label className="vp-dialog-field">
          {label}
          <input
            className="vp-input"
            autoFocus
            value={name}
            placeholder={placeholder}
            onChange={(e) => {
              setName(e.target.value);
              setError("");
            }}
          />
        </label>
        <p className="vp-dialog-error" role="alert">
          {error}
        </p>
        <div className="vp-dialog-actions">
          <button type="button" className="vp-button" onClick={onClose}>
            Vazgeç
          </button>
          <button type="submit" className="vp-button vp-button-primary">
            {confirmLabel}
          </button>
        </div>
      </form>
    </Dialog>
  );
}

interface BulkAddDialogProps {
  zoneName: string;
  onClose(): void;
  /** Answers the refusal text, or null when the tables were added. */
  onSubmit(count: number): string | null;
}

export function BulkAddDialog({ zoneName, onClose, onSubmit }: BulkAddDialogProps) {
  const [count, setCount] = useState("5");
  const [error, setError] = useState("");
  const submit = (e: FormEvent) => {
    e.preventDefault();
    const parsed = parseBulkCount(count);
    setError(parsed === null ? TEXTS.bulkCount : (onSubmit(parsed) ?? ""));
  };
  return (
    <Dialog title="Toplu masa ekle" onClose={onClose}>
      <form onSubmit={submit}>
        <label className="vp-dialog-field">
          Kaç masa eklensin?
          <input
            className="vp-input"
            autoFocus
            inputMode="numeric"
            value={count}
            onChange={(e) => {
              setCount(e.target.value);
              setError("");
            }}
          />
        </label>
        <p className="vp-dialog-hint">
          {zoneName} alanına eklenecek. Adlar "{zoneName} 1, {zoneName} 2…" biçiminde sıradan verilir.
        </p>
        <p className="vp-dialog-error" role="alert">
          {error}
        </p>
        <div className="vp-dialog-actions">
          <button type="button" className="vp-button" onClick={onClose}>
            Vazgeç
          </button>
          <button type="submit" className="vp-button vp-button-primary">
            Ekle
          </button>
        </div>
      </form>
    </Dialog>
  );
}
