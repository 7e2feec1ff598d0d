// Settings page "Ürünler": a compact editor of categories, products, portions,
// removable ingredients, side products and pictures, without deletions of
// categories or products.

import { useState } from "react";
import { Dialog } from "../../core/dialog/Dialog";
import { formatLira } from "../../core/money";
import type { SettingsSectionProps } from "../../settings/settingsSections";
import { readAutoImageDefault, writeAutoImageDefault } from "../pictures/autoImages";
import { PictureBar } from "../pictures/PictureBar";
import type { Category, Product } from "../records";
import { getCatalog, saveCatalog } from "../store";
import { useCatalog } from "../useCatalog";
import {
  addCategory,
  addProduct,
  dropPortion,
  dropRemovable,
  editProduct,
  renameCategory,
  setSideProducts,
  storePortion,
  storeRemovable,
  type EditResult,
} from "./settingsEdits";
import "./catalog.css";

type Kind = "newCategory" | "renameCategory" | "newProduct" | "editProduct" | "newPortion" | "editPortion" | "newRemovable" | "renameRemovable" | "sides";

interface DialogState {
  kind: Kind;
  /** The edited record's id (category, product, portion or removable). */
  id: string | null;
}

const KINDS: Record<Kind, { title: string; label: string; placeholder: string; button: string }> = {
  newCategory: { title: "Kategori ekle", label: "Kategori adı", placeholder: "Örneğin Izgaralar", button: "Ekle" },
  renameCategory: { title: "Kategori adı", label: "Kategori adı", placeholder: "Örneğin Izgaralar", button: "Kaydet" },
  newProduct: { title: "Ürün ekle", label: "Ürün adı", placeholder: "Örneğin Dürüm menü", button: "Ekle" },
  editProduct: { title: "Ürün", label: "Ürün adı", placeholder: "Örneğin Dürüm menü", button: "Kaydet" },
  newPortion: { title: "Porsiyon ekle", label: "Porsiyon adı", placeholder: "Örneğin Büyük", button: "Ekle" },
  editPortion: { title: "Porsiyon", label: "Porsiyon adı", placeholder: "Örneğin Büyük", button: "Kaydet" },
  newRemovable: { title: "Malzeme ekle", label: "Malzeme adı", placeholder: "Örneğin soğan", button: "Ekle" },
  renameRemovable: { title: "Çıkarılacak malzeme", label: "Malzeme adı", placeholder: "Örneğin soğan", button: "Kaydet" },
  sides: { title: "Yanındaki ürünler", label: "", placeholder: "", button: "Kaydet" },
};

const priceText = (n: number) => n.toFixed(2).replace(".", ",");

export function ProductSettingsPage({ restaurant }: SettingsSectionProps) {
  const restaurantId = restaurant.id;
  const categories = useCatalog(restaurantId);
  const [categoryId, setCategoryId] = useState<string | null>(null);
  const [productId, setProductId] = useState<string | null>(null);
  const [autoDefault, setAutoDefault] = useState(() => readAutoImageDefault(restaurantId));
  const [dialog, setDialog] = useState<DialogState | null>(null);
  const [fields, setFields] = useState({ name: "", price: "", description: "", stock: "", autoImage: true });
  const [sides, setSides] = useState<string[]>([]);
  const [error, setError] = useState("");
  const [notice, setNotice] = useState("");

  const category = categories.find((c) => c.id === categoryId) ?? null;
  const product = category?.products.find((p) => p.id === productId) ?? null;

  const open = (kind: Kind, id: string | null = null) => {
    setError("");
    setNotice("");
    if ((kind === "newProduct") && !category) return setNotice("Önce bir kategori seçin.");
    if ((kind === "newPortion" || kind === "newRemovable" || kind === "sides") && !product) return setNotice("Önce bir ürün seçin.");
    const blank = { name: "", price: "", description: "", stock: "", autoImage: autoDefault };
    if (kind === "renameCategory") setFields({ ...blank, name: categories.find((c) => c.id === id)?.name ?? "" });
    else if (kind === "editProduct") {
      const p = category?.products.find((x) => x.id === id);
      if (p) setFields({ name: p.name, price: priceText(p.price), description: p.description, stock: p.stock === null ? "" : String(p.stock), autoImage: p.autoImage });
    } else if (kind === "editPortion") {
      const portion = product?.portions.find((x) => x.id === id);
      setFields({ ...blank, name: portion?.name ?? "", price: portion ? priceText(portion.price) : "" });
    } else if (kind === "renameRemovable") setFields({ ...blank, name: product?.removables.find((x) => x.id === id)?.name ?? "" });
    else if (kind === "sides") setSides(product?.sideProductIds ?? []);
    else setFields(blank);
    setDialog({ kind, id });
  };

  const submit = () => {
    if (!dialog) return;
    const current = getCatalog(restaurantId);
    const now = Date.now();
    let result: EditResult;
    switch (dialog.kind) {
      case "newCategory":
        result = addCategory(current, fields.name);
        break;
      case "renameCategory":
        result = renameCategory(current, dialog.id ?? "", fields.name, now);
        break;
      case "newProduct":
        result = addProduct(current, categoryId ?? "", fields);
        break;
      case "editProduct":
        result = editProduct(current, dialog.id ?? "", fields, now);
        break;
      case "newPortion":
      case "editPortion":
        result = storePortion(current, productId ?? "", dialog.id, fields);
        break;
      case "newRemovable":
      case "renameRemovable":
        result = storeRemovable(current, productId ?? "", dialog.id, fields.name, now);
        break;
      case "sides":
        result = { ok: true, categories: setSideProducts(current, productId ?? "", sides) };
        break;
    }
    if (!result.ok) {
      setError(result.message);
      return;
    }
    saveCatalog(restaurantId, result.categories);
    setDialog(null);
  };

  const others: Array<{ category: Category; products: Product[] }> = categories
    .map((c) => ({ category: c, products: c.products.filter((p) => p.id !== productId) }))
    .filter((g) => g.products.length > 0);
  const spec = dialog ? KINDS[dialog.kind] : null;
  const productKind = dialog?.kind === "newProduct" || dialog?.kind === "editProduct";
  const portionKind = dialog?.kind === "newPortion" || dialog?.kind === "editPortion";

  return (
    <div className="vp-catalog">
      <div className="vp-catalog-head">
        <h2>Ürünler</h2>
        <div className="vp-catalog-actions">
          <button type="button" className="vp-button" onClick={() => open("newCategory")}>Kategori ekle</button>
          <button type="button" className="vp-button" onClick={() => open("newProduct")}>Ürün ekle</button>
          <button type="button" className="vp-button" onClick={() => open("newPortion")}>Porsiyon ekle</button>
          <button type="button" className="vp-button" onClick={() => open("newRemovable")}>Malzeme ekle</button>
          <button type="button" className="vp-button" onClick={() => open("sides")}>Yanına ürün</button>
          <button
            type="button"
            className="vp-button"
            aria-pressed={autoDefault}
            onClick={() => {
              writeAutoImageDefault(restaurantId, !autoDefault);
              setAutoDefault(!autoDefault);
            }}
          >
            {autoDefault ? "Otomatik görsel açık" : "Otomatik görsel kapalı"}
          </button>
        </div>
      </div>
      {notice ? <p className="vp-error" role="alert">{notice}</p> : null}
      <div className="vp-catalog-columns">
        <section className="vp-catalog-section">
          <h3>Kategoriler</h3>
          {categories.length === 0 ? <p>Henüz kategori yok.</p> : null}
          <ul className="vp-catalog-list">
            {categories.map((c) => (
              <li key={c.id}>
                <button type="button" className="vp-button" aria-pressed={c.id === categoryId} onClick={() => { setCategoryId(c.id); setProductId(null); }}>
                  {c.name}
                </button>
                <button type="button" className="vp-button" aria-label={`${c.name} adını değiştir`} onClick={() => open("renameCategory", c.id)}>✎</button>
              </li>
            ))}
          </ul>
        </section>
        <section className="vp-catalog-section">
          <h3>{category ? category.name : "Kategori seçin"}</h3>
          {!category ? <p>Soldan bir kategori seçin.</p> : category.products.length === 0 ? <p>Bu kategoride ürün yok.</p> : null}
          <ul className="vp-catalog-list">
            {category?.products.map((p) => (
              <li key={p.id}>
                <button type="button" className="vp-button" aria-pressed={p.id === productId} onClick={() => setProductId(p.id)}>
                  {p.imageStatus === "ready" && p.imageUrl ? <img className="vp-catalog-thumb" src={p.imageUrl} alt="" /> : p.imageStatus === "pending" ? <span>… </span> : null}
                  <strong>{p.name}</strong>
                  {p.description ? <small> {p.description}</small> : null}
                  <div>
                    <small>
                      {formatLira(p.price)}
                      {p.portions.map((x) => ` · ${x.name} ${formatLira(x.price)}`).join("")}
                      {p.stock !== null ? ` · Stok ${p.stock}` : ""}
                    </small>
                  </div>
                </button>
                <button type="button" className="vp-button" aria-label={`${p.name} düzenle`} onClick={() => open("editProduct", p.id)}>✎</button>
              </li>
            ))}
          </ul>
        </section>
        <section className="vp-catalog-section">
          {product ? (
            <>
              <PictureBar restaurantId={restaurantId} categories={categories} product={product} />
              <h3>Porsiyonlar</h3>
              <small>Fiyat zorunlu, ad isteğe bağlı.</small>
              {product.portions.length === 0 ? <p>Bu üründe porsiyon yok.</p> : null}
              <ul className="vp-catalog-list">
                {product.portions.map((x) => (
                  <li key={x.id}>
                    <button type="button" className="vp-button" onClick={() => open("editPortion", x.id)}>
                      {x.name} · {formatLira(x.price)}
                    </button>
                    <button type="button" className="vp-button" onClick={() => saveCatalog(restaurantId, dropPortion(getCatalog(restaurantId), x.id))}>Kaldır</button>
                  </li>
                ))}
              </ul>
              <h3>Çıkarılacak malzeme</h3>
              <small>Siparişte sorulur.</small>
              {product.removables.length === 0 ? <p>Çıkarılabilecek malzeme yok.</p> : null}
              <ul className="vp-catalog-list">
                {product.removables.map((r) => (
                  <li key={r.id}>
                    <button type="button" className="vp-button" onClick={() => open("renameRemovable", r.id)}>{r.name}</button>
                    <button type="button" className="vp-button" onClick={() => saveCatalog(restaurantId, dropRemovable(getCatalog(restaurantId), product.id, r.id))}>Kaldır</button>
                  </li>
                ))}
              </ul>
              <h3>Yanındaki ürünler</h3>
              <small>Siparişte biri seçilir.</small>
              {product.sideProductIds.length === 0 ? <p>Yanında verilecek ürün seçilmedi.</p> : null}
              <ul className="vp-catalog-list">
                {product.sideProductIds.map((id) => (
                  <li key={id}>
                    <span>{categories.flatMap((c) => c.products).find((p) => p.id === id)?.name ?? id}</span>
                    <button
                      type="button"
                      className="vp-button"
                      onClick={() => saveCatalog(restaurantId, setSideProducts(getCatalog(restaurantId), product.id, product.sideProductIds.filter((s) => s !== id)))}
                    >
                      Kaldır
                    </button>
                  </li>
                ))}
              </ul>
            </>
          ) : (
            <>
              <h3>Porsiyon, malzeme ve yanında</h3>
              <p>{category ? "Bir ürün seçin. Porsiyon fiyatı, çıkarılacak malzeme ve yanında verilecek ürünler o ürüne yazılır." : "Önce kategori, sonra ürün seçin."}</p>
            </>
          )}
        </section>
      </div>
      {dialog && spec ? (
        <Dialog title={spec.title} onClose={() => setDialog(null)}>
          {dialog.kind === "sides" ? (
            others.length === 0 ? (
              <p>Önce ayran, kola gibi ürünleri kategorilere ekleyin. Sonra burada seçin.</p>
            ) : (
              others.map((g) => (
                <fieldset key={g.category.id}>
                  <legend>{g.category.name}</legend>
                  {g.products.map((p) => (
                    <label key={p.id} className="vp-catalog-check">
                      <input
                        type="checkbox"
                        checked={sides.includes(p.id)}
                        onChange={(e) => setSides(e.target.checked ? [...sides, p.id] : sides.filter((s) => s !== p.id))}
                      />
                      {p.name}
                    </label>
                  ))}
                </fieldset>
              ))
            )
          ) : (
            <div className="vp-catalog-form">
              <label>
                {spec.label}
                {portionKind ? <small> (isteğe bağlı)</small> : null}
                <input className="vp-input" placeholder={spec.placeholder} value={fields.name} onChange={(e) => setFields({ ...fields, name: e.target.value })} />
              </label>
              {productKind || portionKind ? (
                <label>
                  Fiyat
                  <input
                    className="vp-input"
                    inputMode="decimal"
                    placeholder={productKind ? "Örneğin 180,00" : "Örneğin 250,00"}
                    value={fields.price}
                    onChange={(e) => setFields({ ...fields, price: e.target.value })}
                  />
                  {productKind ? <small>Porsiyon seçilmezse siparişte bu fiyat kullanılır.</small> : null}
                </label>
              ) : null}
              {productKind ? (
                <>
                  <label>
                    Açıklama
                    <input className="vp-input" placeholder="İsteğe bağlı" value={fields.description} onChange={(e) => setFields({ ...fields, description: e.target.value })} />
                  </label>
                  <label>
                    Stok <small>(isteğe bağlı)</small>
                    <input className="vp-input" inputMode="numeric" placeholder="Boşsa takip edilmez" value={fields.stock} onChange={(e) => setFields({ ...fields, stock: e.target.value })} />
                    <small>Satışta bu sayı düşer. Boş bırakılırsa stok izlenmez.</small>
                  </label>
                  <label className="vp-catalog-check">
                    <input type="checkbox" checked={fields.autoImage} onChange={(e) => setFields({ ...fields, autoImage: e.target.checked })} />
                    Otomatik görsel
                  </label>
                </>
              ) : null}
            </div>
          )}
          {error ? <p className="vp-error" role="alert">{error}</p> : null}
          <div className="vp-dialog-actions">
            <button type="button" className="vp-button" onClick={() => setDialog(null)}>Vazgeç</button>
            <button type="button" className="vp-button vp-button-primary" onClick={submit}>{spec.button}</button>
          </div>
        </Dialog>
      ) : null}
    </div>
  );
}
