// Right side of the order screen: the table's lines with notes, "−", "+",
// "×", the total and the notice; a drawer on narrow screens.

import { useState } from "react";
import type { Category } from "../../catalog/records";
import { productImageUrl } from "../../catalog/rules";
import { formatLira } from "../../core/money";
import { subtotal, type TicketLine } from "../ticket";
import { isQrLine, lineDetails, NOTE_MAX, unitCount } from "./orderLines";
import { categoryNameOf } from "./productList";
import { ProductPicture } from "./ProductList";

export interface TicketPanelProps {
  lines: readonly TicketLine[];
  catalog: readonly Category[];
  notice: string;
  onQuantity(lineId: string, qty: number): void;
  onNote(lineId: string, note: string): void;
  onMove(): void;
}

export function TicketPanel({ lines, catalog, notice, onQuantity, onNote, onMove }: TicketPanelProps) {
  const [open, setOpen] = useState(false);
  const count = unitCount(lines);
  const total = formatLira(subtotal(lines));
  return (
    <>
      <button type="button" className="vp-oe-drawer-bar" onClick={() => setOpen(true)}>
        <span>Adisyon · {count} ürün</span> <strong>{total}</strong>
      </button>
      <aside className={`vp-oe-ticket${open ? " vp-oe-ticket-open" : ""}`} aria-label="Adisyon">
        <header className="vp-oe-ticket-head">
          <h2>Adisyon</h2>
          <span className="vp-oe-muted">{count} ürün</span>
          <button type="button" className="vp-button vp-oe-drawer-close" onClick={() => setOpen(false)}>
            Kapat
          </button>
        </header>
        {lines.length === 0 ? (
          <div className="vp-oe-empty">
            <strong>Adisyon boş</strong>
            <p>Ürün eklemek için soldaki kartlardan seçim yapın.</p>
          </div>
        ) : (
          <ul className="vp-oe-lines">
            {lines.map((line) => (
              <LineRow key={line.id} line={line} catalog={catalog} onQuantity={onQuantity} onNote={onNote} />
            ))}
          </ul>
        )}
        <footer className="vp-oe-ticket-foot">
          <div className="vp-oe-total">
            <span>Toplam</span> <strong>{total}</strong>
          </div>
          {notice ? (
            <p className="vp-oe-notice" role="status">
              {notice}
            </p>
          ) : null}
          <button type="button" className="vp-button" disabled={lines.length === 0} onClick={onMove}>
            Masa Taşıma
          </button>
        </footer>
      </aside>
    </>
  );
}

interface LineRowProps {
  line: TicketLine;
  catalog: readonly Category[];
  onQuantity(lineId: string, qty: number): void;
  onNote(lineId: string, note: string): void;
}

function LineRow({ line, catalog, onQuantity, onNote }: LineRowProps) {
  const [editing, setEditing] = useState<string | null>(null);
  const details = lineDetails(line);
  return (
    <li className="vp-oe-line">
      <ProductPicture url={productImageUrl(catalog, line.productId)} categoryName={categoryNameOf(catalog, line.productId)} />
      <div className="vp-oe-line-body">
        <div className="vp-oe-line-name">
          {line.name}
          {isQrLine(line) ? (
            <span className="vp-oe-qr" title={line.addedBy}>
              QR
            </span>
          ) : null}
        </div>
        <div className="vp-oe-muted">{[`${formatLira(line.unitPrice)} / adet`, ...details].join(" · ")}</div>
        {editing === null ? (
          <button type="button" className="vp-oe-link" onClick={() => setEditing(line.note ?? "")}>
            {line.note ? "Notu düzenle" : "Not ekle"}
          </button>
        ) : (
          <form
            className="vp-oe-note-form"
            onSubmit={(e) => {
              e.preventDefault();
              onNote(line.id, editing);
              setEditing(null);
            }}
          >
            <input
              maxLength={NOTE_MAX}
              placeholder="Not yazın…"
              aria-label="Not"
              value={editing}
              autoFocus
              onChange={(e) => setEditing(e.target.value)}
            />
            <button type="submit" className="vp-button vp-button-primary">
              Kaydet
            </button>
            <button type="button" className="vp-button" onClick={() => setEditing(null)}>
              Vazgeç
            </button>
          </form>
        )}
      </div>
      <div className="vp-oe-qty">
        <button type="button" aria-label="Bir azalt" onClick={() => onQuantity(line.id, line.qty - 1)}>
          −
        </button>
        <span>{line.qty}</span>
        <button type="button" aria-label="Bir artır" onClick={() => onQuantity(line.id, line.qty + 1)}>
          +
        </button>
      </div>
      <strong className="vp-oe-line-sum">{formatLira(subtotal([line]))}</strong>
      <button type="button" className="vp-oe-remove" aria-label="Kaldır" onClick={() => onQuantity(line.id, 0)}>
        ×
      </button>
    </li>
  );
}
