// The product editor's sub-pages: portions, removable ingredients and side products.

import { useMemo, useState } from "react";
import { Dialog } from "../../core/dialog/Dialog";
import { formatLira } from "../../core/money";
import { STOCK_UNITS, type Category, type PortionOverride, type StockUnit } from "../records";
import { turkishKey } from "../rules";
import { parseQuantity } from "../quantity";
import type { StockBook } from "../stock/stockBook";
import { catalogView, localId, savePortions, saveRemovables, saveSides, type PortionView, type RemovableView } from "./catalogWrites";

interface OptionPageProps {
  restaurantId: string;
  categories: readonly Category[];
  productId: string;
  book: StockBook | null;
  onProduct(productId: string): void;
  onMessage(text: string): void;
}

function ProductChoice({ label, categories, productId, onProduct }: { label: string; categories: readonly Category[]; productId: string; onProduct(id: string): void }) {
  const products = catalogView(categories).products;
  return (
    <label className="vp-catalog-field">
      {label}
      <select className="vp-input" value={productId} onChange={(e) => onProduct(e.target.value)}>
        {products.map((p) => (
          <option key={p.id} value={p.id}>
            {p.name}
          </option>
        ))}
      </select>
    </label>
  );
}

/** The portion dialog's check; the portion to store, or a refusal. */
export function portionDialogRefusal(draft: { name: string; price: number; factor: number }): string | null {
  if (draft.name.trim() === "" || !Number.isFinite(draft.price) || draft.price < 0 || !(draft.factor > 0)) {
    return "Geçerli porsiyon adı, fiyatı ve tüketim katsayısı gir.";
  }
  return null;
}

/** One override per card: a second one for the same card replaces the first. */
export function addOverride(list: readonly PortionOverride[], stockItemId: string, amountText: string, unit: StockUnit): PortionOverride[] | string {
  const micro = parseQuantity(amountText);
  if (!stockItemId || micro === null || micro <= 0n) return "Özel miktar için malzeme ve miktar gir.";
  return [...list.filter((o) => o.stockItemId !== stockItemId), { stockItemId, amount: Number(micro) / 1_000_000, unit }];
}

/** The product's portions after storing `portion`: a default clears the others' mark, a first portion is the default. */
export function withPortion(list: readonly PortionView[], portion: PortionView): PortionView[] {
  const exists = list.some((p) => p.id === portion.id);
  let next = exists ? list.map((p) => (p.id === portion.id ? portion : p)) : [...list, portion];
  const mine = next.filter((p) => p.productId === portion.productId);
  if (mine.length === 1) next = next.map((p) => (p.id === portion.id ? { ...p, isDefault: true } : p));
  else if (portion.isDefault) next = next.map((p) => (p.productId === portion.productId && p.id !== portion.id ? { ...p, isDefault: false } : p));
  return next;
}

export function PortionsPage({ restaurantId, categories, productId, book, onProduct, onMessage }: OptionPageProps) {
  const all = useMemo(() => catalogView(categories).portions, [categories]);
  const rows = all.filter((p) => p.productId === productId);
  const ingredients = (book?.items ?? []).filter((c) => c.kind === "malzeme");
  const [editing, setEditing] = useState<PortionView | null>(null);
  const [texts, setTexts] = useState({ price: "", factor: "1" });
  const [override, setOverride] = useState({ stockItemId: "", amount: "", unit: "g" as StockUnit });
  const [error, setError] = useState("");

  const open = (portion: PortionView | null) => {
    const p = portion ?? { id: localId(), productId, name: "", price: 0, isDefault: false, factor: 1, overrides: [] };
    setEditing(p);
    setTexts({ price: String(p.price), factor: String(p.factor) });
    setError("");
  };
  const submit = () => {
    if (!editing) return;
    const price = texts.price.trim() === "" ? Number.NaN : Number(texts.price.replace(",", "."));
    const factor = Number(texts.factor.replace(",", "."));
    const refusal = portionDialogRefusal({ name: editing.name, price, factor });
    if (refusal) {
      setError(refusal);
      return;
    }
    savePortions(restaurantId, withPortion(all, { ...editing, name: editing.name.trim(), price, factor }));
    setEditing(null);
    onMessage("Porsiyonlar kaydedildi.");
  };

  return (
    <>
      <div className="vp-catalog-head">
        <h2>Porsiyon Yönetimi</h2>
        <small>Ürüne özel porsiyon seçenekleri, fiyatları ve reçete tüketim katsayıları.</small>
        <div className="vp-catalog-actions">
          <ProductChoice label="Ürün Seçimi" categories={categories} productId={productId} onProduct={onProduct} />
          <button type="button" className="vp-button vp-button-primary" onClick={() => open(null)}>
            Porsiyon Ekle
          </button>
        </div>
      </div>
      {rows.length === 0 ? (
        <p>Bu ürüne porsiyon tanımlanmadı.</p>
      ) : (
        <table>
          <thead>
            <tr>
              <th>Porsiyon Adı</th>
              <th>Fiyat</th>
              <th>Reçete Katsayısı</th>
              <th>Varsayılan</th>
              <th>İşlemler</th>
            </tr>
          </thead>
          <tbody>
            {rows.map((p) => (
              <tr key={p.id}>
                <td>{p.name}</td>
                <td>{formatLira(p.price)}</td>
                <td>{p.factor.toFixed(2)}</td>
                <td>{p.isDefault ? "Varsayılan" : "-"}</td>
                <td>
                  <button type="button" className="vp-button" onClick={() => open(p)}>
                    Düzenle
                  </button>
                  <button
                    type="button"
                    className="vp-button"
                    onClick={() => {
                      savePortions(restaurantId, all.filter((x) => x.id !== p.id));
                      onMessage("Porsiyon silindi.");
                    }}
                  >
                    Sil
                  </button>
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
      {editing ? (
        <Dialog title={rows.some((p) => p.id === editing.id) ? "Porsiyon Düzenle" : "Porsiyon Ekle"} onClose={() => setEditing(null)}>
          <div className="vp-catalog-form">
            <label>
              Porsiyon Adı
              <input className="vp-input" placeholder="1,5 Porsiyon" value={editing.name} onChange={(e) => setEditing({ ...editing, name: e.target.value })} />
            </label>
            <label>
              Fiyat (₺)
              <input className="vp-input" type="number" step="0.01" min="0" value={texts.price} onChange={(e) => setTexts({ ...texts, price: e.target.value })} />
            </label>
            <label>
              Reçete Tüketim Katsayısı
              <input className="vp-input" type="number" step="0.01" min="0.01" value={texts.factor} onChange={(e) => setTexts({ ...texts, factor: e.target.value })} />
            </label>
            <label className="vp-catalog-check">
              <input type="checkbox" checked={editing.isDefault} onChange={(e) => setEditing({ ...editing, isDefault: e.target.checked })} />
              Varsayılan porsiyon
            </label>
          </div>
          <fieldset>
            <legend>Porsiyona özel malzeme</legend>
            <div className="vp-catalog-tools">
              <select className="vp-input" aria-label="Malzeme" value={override.stockItemId} onChange={(e) => setOverride({ ...override, stockItemId: e.target.value })}>
                <option value="">Malzeme</option>
                {ingredients.map((c) => (
                  <option key={c.id} value={c.id}>
                    {c.name}
                  </option>
                ))}
              </select>
              <input className="vp-input" aria-label="Miktar" type="number" step="0.001" value={override.amount} onChange={(e) => setOverride({ ...override, amount: e.target.value })} />
              <select className="vp-input" aria-label="Birim" value={override.unit} onChange={(e) => setOverride({ ...override, unit: e.target.value as StockUnit })}>
                {STOCK_UNITS.map((u) => (
                  <option key={u}>{u}</option>
                ))}
              </select>
              <button
                type="button"
                className="vp-button"
                onClick={() => {
                  const next = addOverride(editing.overrides, override.stockItemId, override.amount, override.unit);
                  if (typeof next === "string") setError(next);
                  else {
                    setError("");
                    setEditing({ ...editing, overrides: next });
                  }
                }}
              >
                Ekle
              </button>
            </div>
            <ul className="vp-catalog-list">
              {editing.overrides.map((o) => (
                <li key={o.stockItemId}>
                  <span>
                    {ingredients.find((c) => c.id === o.stockItemId)?.name ?? o.stockItemId}: {o.amount} {o.unit}
                  </span>
                  <button type="button" className="vp-button" onClick={() => setEditing({ ...editing, overrides: editing.overrides.filter((x) => x !== o) })}>
                    Kaldır
                  </button>
                </li>
              ))}
            </ul>
          </fieldset>
          {error ? <p className="vp-error" role="alert">{error}</p> : null}
          <div className="vp-dialog-actions">
            <button type="button" className="vp-button" onClick={() => setEditing(null)}>
              Vazgeç
            </button>
            <button type="button" className="vp-button vp-button-primary" onClick={submit}>
              Kaydet
            </button>
          </div>
        </Dialog>
      ) : null}
    </>
  );
}

/** The removable dialog's check. */
export function removableRefusal(list: readonly RemovableView[], editing: RemovableView): string | null {
  const name = editing.name.trim();
  if (name === "") return "Siparişte gösterilecek ismi yazın.";
  if (list.some((r) => r.productId === editing.productId && r.id !== editing.id && turkishKey(r.name) === turkishKey(name))) {
    return "Bu çıkarma tercihi zaten tanımlı.";
  }
  return null;
}

export function RemovablesPage({ restaurantId, categories, productId, book, onProduct, onMessage }: OptionPageProps) {
  const all = useMemo(() => catalogView(categories).removables, [categories]);
  const rows = all.filter((r) => r.productId === productId);
  const ingredients = (book?.items ?? []).filter((c) => c.kind === "malzeme");
  const groups = [...new Set(ingredients.map((c) => c.group))].sort((a, b) => a.localeCompare(b, "tr"));
  const [editing, setEditing] = useState<RemovableView | null>(null);
  const [error, setError] = useState("");
  const cardName = (id: string | null) => (id ? (ingredients.find((c) => c.id === id)?.name ?? "-") : "-");

  const submit = () => {
    if (!editing) return;
    const refusal = removableRefusal(all, editing);
    if (refusal) {
      setError(refusal);
      return;
    }
    const exists = all.some((r) => r.id === editing.id);
    const stored = { ...editing, name: editing.name.trim() };
    saveRemovables(restaurantId, exists ? all.map((r) => (r.id === editing.id ? stored : r)) : [...all, stored]);
    setEditing(null);
    onMessage(exists ? "Seçenek güncellendi." : "Seçenek kaydedildi.");
  };

  return (
    <>
      <div className="vp-catalog-head">
        <h2>Çıkarılacak Malzemeler</h2>
        <small>Siparişte müşterinin göreceği çıkarma tercihlerini yazın.</small>
        <div className="vp-catalog-actions">
          <ProductChoice label="Ürün" categories={categories} productId={productId} onProduct={onProduct} />
          <button
            type="button"
            className="vp-button vp-button-primary"
            onClick={() => {
              setError("");
              setEditing({ id: localId(), productId, name: "", stockGroup: "", stockItemId: null, active: true });
            }}
          >
            Seçenek Ekle
          </button>
        </div>
      </div>
      {rows.length === 0 ? (
        <p>Bu üründe çıkarılacak malzeme yok. Siparişte görünecek ismi kendiniz yazarak ekleyin.</p>
      ) : (
        <table>
          <thead>
            <tr>
              <th>Siparişte Gösterilecek İsim</th>
              <th>Stok Kategorisi</th>
              <th>Bağlı Stok Malzemesi</th>
              <th>Durum</th>
              <th>İşlemler</th>
            </tr>
          </thead>
          <tbody>
            {rows.map((r) => (
              <tr key={r.id}>
                <td>{r.name}</td>
                <td>{r.stockGroup || "-"}</td>
                <td>{cardName(r.stockItemId)}</td>
                <td>
                  <input
                    type="checkbox"
                    role="switch"
                    aria-label={`${r.name} durumu`}
                    checked={r.active}
                    onChange={(e) => {
                      saveRemovables(restaurantId, all.map((x) => (x.id === r.id ? { ...x, active: e.target.checked } : x)));
                      onMessage("Durum güncellendi.");
                    }}
                  />
                </td>
                <td>
                  <button type="button" className="vp-button" onClick={() => setEditing(r)}>
                    Düzenle
                  </button>
                  <button
                    type="button"
                    className="vp-button"
                    onClick={() => {
                      saveRemovables(restaurantId, all.filter((x) => x.id !== r.id));
                      onMessage("Seçenek silindi.");
                    }}
                  >
                    Seçeneği kaldır
                  </button>
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
      {editing ? (
        <Dialog title={all.some((r) => r.id === editing.id) ? "Seçeneği Düzenle" : "Seçenek Ekle"} onClose={() => setEditing(null)}>
          <div className="vp-catalog-form">
            <label>
              Siparişte Gösterilecek İsim
              <input className="vp-input" placeholder="Domates olmasın" value={editing.name} onChange={(e) => setEditing({ ...editing, name: e.target.value })} />
            </label>
            <label>
              Stok Kategorisi
              <select className="vp-input" value={editing.stockGroup} onChange={(e) => setEditing({ ...editing, stockGroup: e.target.value, stockItemId: null })}>
                <option value="">-</option>
                {groups.map((g) => (
                  <option key={g}>{g}</option>
                ))}
              </select>
            </label>
            <label>
              Bağlı Stok Malzemesi
              <select className="vp-input" value={editing.stockItemId ?? ""} onChange={(e) => setEditing({ ...editing, stockItemId: e.target.value || null })}>
                <option value="">-</option>
                {ingredients
                  .filter((c) => editing.stockGroup === "" || c.group === editing.stockGroup)
                  .map((c) => (
                    <option key={c.id} value={c.id}>
                      {c.name}
                    </option>
                  ))}
              </select>
            </label>
            <label className="vp-catalog-check">
              <input type="checkbox" checked={editing.active} onChange={(e) => setEditing({ ...editing, active: e.target.checked })} />
              Aktif
            </label>
          </div>
          {error ? <p className="vp-error" role="alert">{error}</p> : null}
          <div className="vp-dialog-actions">
            <button type="button" className="vp-button" onClick={() => setEditing(null)}>
              Vazgeç
            </button>
            <button type="button" className="vp-button vp-button-primary" onClick={submit}>
              Kaydet
            </button>
          </div>
        </Dialog>
      ) : null}
    </>
  );
}

export function SidesPage({ restaurantId, categories, productId, onProduct, onMessage }: OptionPageProps) {
  const view = useMemo(() => catalogView(categories), [categories]);
  const main = view.products.find((p) => p.id === productId);
  const links = view.sides.filter((l) => l.productId === productId);
  const [query, setQuery] = useState("");
  const [categoryId, setCategoryId] = useState("");
  const [choice, setChoice] = useState("");
  const rule = { productId, sidePricing: main?.sidePricing ?? "extra", sideRequired: main?.sideRequired ?? false };
  const choices = view.products.filter(
    (p) => p.active && p.id !== productId && (categoryId === "" || p.categoryId === categoryId) && turkishKey(p.name).includes(turkishKey(query)),
  );
  const pricingText = rule.sidePricing === "included" ? "Menü fiyatına dahil" : "Ek ücretli";

  return (
    <>
      <div className="vp-catalog-head">
        <h2>Yan Ürün Yönetimi</h2>
        <small>Siparişte en fazla bir yan ürün seçilir. Seçim, ayrıca işaretlenmedikçe zorunlu değildir.</small>
      </div>
      <div className="vp-catalog-tools">
        <ProductChoice label="Ana Ürün" categories={categories} productId={productId} onProduct={onProduct} />
        <label className="vp-catalog-field">
          Yan Ürün Fiyatlandırması
          <select
            className="vp-input"
            value={rule.sidePricing}
            onChange={(e) => {
              saveSides(restaurantId, view.sides, { ...rule, sidePricing: e.target.value as "extra" | "included" });
              onMessage("Fiyatlandırma kaydedildi.");
            }}
          >
            <option value="included">Menü fiyatına dahil</option>
            <option value="extra">Ek ücretli</option>
          </select>
        </label>
        <label className="vp-catalog-check">
          <input
            type="checkbox"
            checked={rule.sideRequired}
            onChange={(e) => {
              saveSides(restaurantId, view.sides, { ...rule, sideRequired: e.target.checked });
              onMessage("Seçim kuralı kaydedildi.");
            }}
          />
          Seçim zorunlu
        </label>
      </div>
      <div className="vp-catalog-tools">
        <input className="vp-input" type="search" placeholder="Yan ürün ara" aria-label="Yan ürün ara" value={query} onChange={(e) => setQuery(e.target.value)} />
        <select className="vp-input" aria-label="Kategori" value={categoryId} onChange={(e) => setCategoryId(e.target.value)}>
          <option value="">Tüm kategoriler</option>
          {view.categories.map((c) => (
            <option key={c.id} value={c.id}>
              {c.name}
            </option>
          ))}
        </select>
        <select className="vp-input" aria-label="Yan ürün" value={choice} onChange={(e) => setChoice(e.target.value)}>
          <option value="">Yan ürün seçin</option>
          {choices.map((p) => (
            <option key={p.id} value={p.id}>
              {p.name}
            </option>
          ))}
        </select>
        <button
          type="button"
          className="vp-button vp-button-primary"
          onClick={() => {
            if (!choice) return;
            if (links.some((l) => l.linkedProductId === choice)) {
              onMessage("Bu yan ürün zaten bağlı.");
              return;
            }
            saveSides(restaurantId, [...view.sides, { id: `${productId}:${choice}`, productId, linkedProductId: choice }]);
            setChoice("");
            onMessage("Yan ürün kaydedildi.");
          }}
        >
          Ürün Ekle
        </button>
      </div>
      {links.length === 0 ? (
        <p>Bu ürüne yan ürün bağlanmadı.</p>
      ) : (
        <table>
          <thead>
            <tr>
              <th>Ürün</th>
              <th>Fiyat</th>
              <th>Seçim Tipi</th>
              <th>İşlemler</th>
            </tr>
          </thead>
          <tbody>
            {links.map((l) => {
              const side = view.products.find((p) => p.id === l.linkedProductId);
              return (
                <tr key={l.id}>
                  <td>{side?.name ?? "Ürün bulunamadı"}</td>
                  <td>{side ? formatLira(side.price) : "-"}</td>
                  <td>{pricingText}</td>
                  <td>
                    <button
                      type="button"
                      className="vp-button"
                      onClick={() => {
                        saveSides(restaurantId, view.sides.filter((x) => x.id !== l.id));
                        onMessage("Yan ürün kaldırıldı.");
                      }}
                    >
                      Kaldır
                    </button>
                  </td>
                </tr>
              );
            })}
          </tbody>
        </table>
      )}
    </>
  );
}
