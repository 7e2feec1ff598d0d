// The page a table opens to until order entry takes its place: the table's label and the way back.

import type { TableScreenProps } from "./tableScreen";
import "../core/shell/shell.css";

export function TablePage({ label, onClose }: TableScreenProps) {
  return (
    <div className="vp-section-page">
      <header className="vp-section-header">
        <button type="button" className="vp-button" onClick={onClose}>
          ← Masalar
        </button>
        <h1 className="vp-section-title">{label}</h1>
      </header>
    </div>
  );
}
