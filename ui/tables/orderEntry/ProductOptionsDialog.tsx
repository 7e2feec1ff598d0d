// The product options dialog: portion, ingredients to leave out, side product
// and (on tables) a kitchen note. The "table" variant adds to a table's ticket;
// the "cart" variant fills the carts of the quick sale and of delivery orders.

import { useState } from "react";
import type { Category, Product } from "../../catalog/records";
import { requiresSide, type SalesChannel } from "../../catalog/rules";
import { Dialog } from "../../core/dialog/Dialog";
import { formatLira } from "../../core/money";
import { activeRemovables, choicePrice, EMPTY_CHOICE, NOTE_MAX, visibleSides, type Choice } from "./orderLines";
import "./orderEntry.css";

export interface ProductOptionsDialogProps {
  variant: "table" | "cart";
  /** Whose side products are offered: tables, the quick sale or delivery. */
  channel: SalesChannel;
  product: Product;
  catalog: readonly Category[];
  /** The last refusal of the add (shown in red on tables, as an alert in the cart). */
  notice: string;
  onSubmit(choice: Choice): void;
  onCancel(): void;
}

export function ProductOptionsDialog({ variant, channel, product, catalog, notice, onSubmit, onCancel }: ProductOptionsDialogProps) {
  const [choice, setChoice] = useState<Choice>(EMPTY_CHOICE);
  const cart = variant === "cart";
  const removables = activeRemovables(product);
  const sides = visibleSides(catalog, product, channel);
  const extra = product.sidePricing === "extra";
  const price = choicePrice(catalog, product, choice);
  const mark = (on: boolean) => (cart && on ? "✓ " : "");
  const sideMissing = requiresSide(product) && choice.sideId === null;
  const toggleRemovable = (id: string) =>
    setChoice((c) => ({
      ...c,
      removableIds: c.removableIds.includes(id) ? c.removableIds.filter((x) => x !== id) : [...c.removableIds, id],
    }));

  return (
    <Dialog title={cart ? "Ürün seçenekleri" : "Ürün ekle"} onClose={onCancel}>
      <div className="vp-oe-options">
        <div className="vp-oe-options-head">
          <strong>{product.name}</strong>
          {!cart && product.description ? <p className="vp-oe-muted">{product.description}</p> : null}
          <span className="vp-oe-price">{formatLira(price)}</span>
        </div>

        <section aria-label="Porsiyon">
          <h4>Porsiyon</h4>
          <div className="vp-oe-choices">
            <button
              type="button"
              className="vp-oe-choice"
              aria-pressed={choice.portionId === null}
              onClick={() => setChoice((c) => ({ ...c, portionId: null }))}
            >
              {mark(choice.portionId === null)}Standart <span>{formatLira(product.price)}</span>
            </button>
            {product.portions.map((portion) => (
              <button
                type="button"
                key={portion.id}
                className="vp-oe-choice"
                aria-pressed={choice.portionId === portion.id}
                onClick={() => setChoice((c) => ({ ...c, portionId: portion.id }))}
              >
                {mark(choice.portionId === portion.id)}
                {portion.name.trim() || "Porsiyon"} <span>{formatLira(portion.price)}</span>
              </button>
            ))}
          </div>
        </section>

        {removables.length > 0 ? (
          <section aria-label="Çıkarılacak malzeme">
            <h4>Çıkarılacak malzeme</h4>
            <p className="vp-oe-muted">{cart ? "Çıkarmak istediklerinize dokunun" : "İşaretlenen malzeme siparişten çıkar."}</p>
            <div className="vp-oe-choices">
              {removables.map((r) => {
                const on = choice.removableIds.includes(r.id);
                return (
                  <button type="button" key={r.id} className="vp-oe-choice" aria-pressed={on} onClick={() => toggleRemovable(r.id)}>
                    {mark(on)}
                    {cart && on ? <s>{r.name}</s> : r.name}
                  </button>
                );
              })}
            </div>
          </section>
        ) : null}

        {sides.length > 0 ? (
          <section aria-label="Yanında">
            <h4>
              Yanında{" "}
              {cart ? null : <span className="vp-oe-muted">{choice.sideId ? "Seçildi" : "Birini seçin"}</span>}
            </h4>
            <p className="vp-oe-muted">
              {cart
                ? sideMissing
                  ? "Birini seçmeden ekleyemezsiniz"
                  : "Seçim zorunlu"
                : extra
                  ? "Seçilen yan ürün ayrıca ücretlendirilir."
                  : "Menü fiyatına dahildir."}
            </p>
            <div className="vp-oe-choices">
              {sides.map((side) => (
                <button
                  type="button"
                  key={side.id}
                  className="vp-oe-choice"
                  aria-pressed={choice.sideId === side.id}
                  disabled={side.stock === 0}
                  onClick={() => setChoice((c) => ({ ...c, sideId: side.id }))}
                >
                  {mark(choice.sideId === side.id)}
                  {side.name}
                  {extra ? <span>{cart ? `+ ${formatLira(side.price)}` : formatLira(side.price)}</span> : null}
                  {side.stock === 0 ? <span className="vp-oe-soldout">Tükendi</span> : null}
                </button>
              ))}
            </div>
          </section>
        ) : null}

        {cart ? null : (
          <label className="vp-oe-note-field">
            <h4>Not</h4>
            <textarea
              maxLength={NOTE_MAX}
              placeholder="Örn. az pişmiş, soğansız… (mutfağa gider)"
              value={choice.note}
              onChange={(e) => setChoice((c) => ({ ...c, note: e.target.value }))}
            />
          </label>
        )}

        {cart && notice ? <p role="alert" className="vp-oe-notice">{notice}</p> : null}
        <div className="vp-dialog-actions">
          {!cart && notice ? <span className="vp-oe-notice">{notice}</span> : null}
          <button type="button" className="vp-button" onClick={onCancel}>
            Vazgeç
          </button>
          <button
            type="button"
            className="vp-button vp-button-primary"
            disabled={cart && sideMissing}
            onClick={() => onSubmit(choice)}
          >
            {cart ? "Sepete Ekle" : "Ekle"} · {formatLira(price)}
          </button>
        </div>
      </div>
    </Dialog>
  );
}
