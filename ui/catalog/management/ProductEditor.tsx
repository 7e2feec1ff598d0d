// "Ürün Ekle" / "Ürün Düzenle": the product's general fields, option links, picture and stock tracking.

import { useEffect, useMemo, useState } from "react";
import type { Category, StockMode } from "../records";
import { findProduct, turkishKey } from "../rules";
import { ProductPictureSection } from "../pictures/ProductPictureSection";
import type { StockBook } from "../stock/stockBook";
import { catalogView, type ProductForm } from "./catalogWrites";
import { saveProductForm } from "./productSave";

export type ProductSubPage = "portions" | "removables" | "sides" | "recipes";

export interface ProductEditorProps {
  restaurantId: string;
  categories: readonly Category[];
  productId: string | null;
  book: StockBook | null;
  onDone(message: string, productId: string): void;
  onCancel(): void;
  onOpen(page: ProductSubPage, productId: string): void;
  onStockChanged(): void;
}

const STOCK_HINTS: Record<StockMode, string> = {
  recipe: "Mutfakta hazırlanan yemeklerde satış tamamlanınca reçetedeki malzemeler düşer.",
  direct: "Hazır ve paketli üründe bağlı stok kartından satış adedi kadar düşülür.",
  none: "Bu üründe stok takibi yapılmaz.",
};

function formFor(categories: readonly Category[], productId: string | null): ProductForm {
  const view = catalogView(categories).products.find((p) => p.id === productId);
  if (!view) {
    return {
      id: null, name: "", categoryId: "", description: "", price: 0, barcode: "", active: true, showOnTable: true, showInQuickSale: true,
      showInDelivery: true, stockMode: "recipe", stockItemId: null, sidePricing: "extra", sideRequired: false, autoImage: false, imageUrl: null,
    };
  }
  return { ...view };
}

export function ProductEditor({ restaurantId, categories, productId, book, onDone, onCancel, onOpen, onStockChanged }: ProductEditorProps) {
  const [form, setForm] = useState<ProductForm>(() => formFor(categories, productId));
  const [priceText, setPriceText] = useState(() => String(form.price));
  const [cardQuery, setCardQuery] = useState("");
  const [message, setMessage] = useState("");
  const [saving, setSaving] = useState(false);
  const stored = form.id ? (findProduct(categories, form.id) ?? null) : null;
  const activeCategories = useMemo(() => catalogView(categories).categories.filter((c) => c.active).sort((a, b) => a.order - b.order), [categories]);
  const countedCards = (book?.items ?? []).filter((c) => c.kind === "adetli" && turkishKey(c.name).includes(turkishKey(cardQuery)));

  // A picture that arrives while the editor is open shows at once.
  const storedUrl = stored?.imageUrl ?? null;
  useEffect(() => {
    if (storedUrl) setForm((f) => (f.imageUrl?.startsWith("data:") ? f : { ...f, imageUrl: storedUrl }));
  }, [storedUrl]);

  const set = (change: Partial<ProductForm>) => setForm((f) => ({ ...f, ...change }));
  const open = (page: ProductSubPage) => {
    if (!form.id) setMessage("Önce ürünü kaydedin.");
    else onOpen(page, form.id);
  };
  const save = async () => {
    setSaving(true);
    const price = priceText.trim() === "" ? Number.NaN : Number(priceText.replace(",", "."));
    const result = await saveProductForm(restaurantId, { ...form, price }, book);
    setSaving(false);
    if (result.stockChanged) onStockChanged();
    if (result.productId) setForm((f) => ({ ...f, id: result.productId ?? f.id }));
    if (result.ok && result.productId) onDone(result.message, result.productId);
    else setMessage(result.message);
  };

  return (
    <>
      <div className="vp-catalog-head">
        <h2>{form.id ? "Ürün Düzenle" : "Ürün Ekle"}</h2>
        <small>Satış ürününün temel bilgilerini ve kullanım ayarlarını tanımlayın.</small>
        <div className="vp-catalog-actions">
          <button type="button" className="vp-button" onClick={onCancel}>
            Vazgeç
          </button>
          <button type="button" className="vp-button vp-button-primary" disabled={saving} onClick={() => void save()}>
            Kaydet
          </button>
        </div>
      </div>
      {message ? <p className="vp-error" role="alert">{message}</p> : null}
      <section className="vp-catalog-section">
        <h3>Genel Bilgiler</h3>
        <div className="vp-catalog-form">
          <label>
            Ürün Adı *
            <input className="vp-input" placeholder="Örn. Izgara Köfte" value={form.name} onChange={(e) => set({ name: e.target.value })} />
          </label>
          <label>
            Kategori *
            <select className="vp-input" value={form.categoryId} onChange={(e) => set({ categoryId: e.target.value })}>
              <option value="">Kategori seçiniz</option>
              {activeCategories.map((c) => (
                <option key={c.id} value={c.id}>
                  {c.name}
                </option>
              ))}
            </select>
          </label>
          <label>
            Satış Fiyatı (₺) *
            <input className="vp-input" type="number" step="0.01" min="0" value={priceText} onChange={(e) => setPriceText(e.target.value)} />
          </label>
          <label>
            Barkod
            <input className="vp-input" placeholder="İsteğe bağlı" value={form.barcode} onChange={(e) => set({ barcode: e.target.value })} />
          </label>
          <label>
            Açıklama
            <input className="vp-input" placeholder="Ürün açıklaması" value={form.description} onChange={(e) => set({ description: e.target.value })} />
          </label>
          {(
            [
              ["active", "Ürün aktif"],
              ["showOnTable", "Masa satışında göster"],
              ["showInQuickSale", "Hızlı satışta göster"],
              ["showInDelivery", "Paket serviste göster"],
            ] as const
          ).map(([key, label]) => (
            <label key={key} className="vp-catalog-check">
              <input type="checkbox" role="switch" checked={form[key]} onChange={(e) => set({ [key]: e.target.checked })} />
              {label}
            </label>
          ))}
        </div>
      </section>
      <section className="vp-catalog-section">
        <h3>Ürün Seçenekleri</h3>
        <div className="vp-catalog-tools">
          {(
            [
              ["portions", "Porsiyonlar", "Farklı porsiyon ve fiyat seçenekleri"],
              ["removables", "Çıkarılacak Malzemeler", "Sipariş esnasında çıkarılabilecekler"],
              ["sides", "Yan Ürünler", "Siparişte bir yan ürün seçme"],
              ["recipes", "Ürün Reçetesi", "Malzeme miktarı ve ürün maliyeti"],
            ] as const
          ).map(([page, label, hint]) => (
            <button key={page} type="button" className="vp-button" title={hint} onClick={() => open(page)}>
              {label}
            </button>
          ))}
        </div>
      </section>
      <ProductPictureSection
        restaurantId={restaurantId}
        categories={categories}
        stored={stored}
        imageUrl={form.imageUrl}
        autoImage={form.autoImage}
        onChange={(change) => set(change)}
      />
      <section className="vp-catalog-section">
        <h3>Stok Takibi</h3>
        <fieldset>
          <legend>Takip Yöntemi</legend>
          {(
            [
              ["recipe", "Reçete ile stok takibi"],
              ["direct", "Doğrudan stok takibi"],
              ["none", "Stok takibi yapılmasın"],
            ] as const
          ).map(([mode, label]) => (
            <label key={mode} className="vp-catalog-check">
              <input type="radio" name="stock-mode" checked={form.stockMode === mode} onChange={() => set({ stockMode: mode })} />
              {label}
            </label>
          ))}
        </fieldset>
        <p>{STOCK_HINTS[form.stockMode]}</p>
        {form.stockMode === "direct" ? (
          <div className="vp-catalog-form">
            <label>
              Stok Kartı
              <input className="vp-input" type="search" placeholder="Stok kartı ara" value={cardQuery} onChange={(e) => setCardQuery(e.target.value)} />
            </label>
            <select className="vp-input" aria-label="Stok Kartı" value={form.stockItemId ?? ""} onChange={(e) => set({ stockItemId: e.target.value || null })}>
              <option value="">Stok kartı seçin</option>
              {countedCards.map((c) => (
                <option key={c.id} value={c.id}>
                  {c.name}
                </option>
              ))}
            </select>
          </div>
        ) : null}
      </section>
    </>
  );
}
