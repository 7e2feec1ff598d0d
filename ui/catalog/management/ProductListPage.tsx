// "Ürün Yönetimi": the product list with its category column, search, state filter and switches.

import { useMemo, useState } from "react";
import { formatLira } from "../../core/money";
import type { Category } from "../records";
import { turkishKey } from "../rules";
import type { RecipeLine } from "../stock/stockBook";
import { catalogView, setProductActive, type ProductView } from "./catalogWrites";

const ROW_HEIGHT = 56;

/** As many rows as fit the visible height, at least one. */
function rowsThatFit(): number {
  const height = typeof window === "undefined" ? 800 : window.innerHeight;
  return Math.max(1, Math.floor((height - 320) / ROW_HEIGHT));
}

export function stockLinkText(product: ProductView, recipes: readonly RecipeLine[]): string {
  if (product.stockMode === "direct") return "Doğrudan Stok";
  if (product.stockMode === "none") return "Stok takibi yok";
  if (recipes.some((line) => line.productId === product.id)) return "Reçeteli";
  return "Reçete Tanımlanmadı";
}

export interface ProductListPageProps {
  restaurantId: string;
  categories: readonly Category[];
  recipes: readonly RecipeLine[];
  onEdit(productId: string | null): void;
  onCategories(): void;
  onMessage(text: string): void;
}

export function ProductListPage({ restaurantId, categories, recipes, onEdit, onCategories, onMessage }: ProductListPageProps) {
  const view = useMemo(() => catalogView(categories), [categories]);
  const [categoryId, setCategoryId] = useState<string | null>(null);
  const [query, setQuery] = useState("");
  const [state, setState] = useState<"all" | "active" | "passive">("all");
  const [page, setPage] = useState(1);
  const pageSize = rowsThatFit();

  const names = new Map(view.categories.map((c) => [c.id, c.name]));
  const search = turkishKey(query);
  const rows = view.products.filter(
    (p) =>
      (categoryId === null || p.categoryId === categoryId) &&
      (state === "all" || (state === "active") === p.active) &&
      (search === "" || turkishKey(`${p.name} ${p.barcode}`).includes(search)),
  );
  const pages = Math.max(1, Math.ceil(rows.length / pageSize));
  const shown = rows.slice((Math.min(page, pages) - 1) * pageSize, Math.min(page, pages) * pageSize);
  const filter = <T,>(set: (value: T) => void) => (value: T) => {
    set(value);
    setPage(1);
  };
  const activeCount = view.products.filter((p) => p.active).length;
  const product = (id: string) => categories.flatMap((c) => c.products).find((p) => p.id === id);

  return (
    <>
      <div className="vp-catalog-head">
        <h2>Ürün Yönetimi</h2>
        <small>
          {view.products.length} ürün, {activeCount} aktif
        </small>
        <div className="vp-catalog-actions">
          <button type="button" className="vp-button" onClick={onCategories}>
            Kategori Yönetimi
          </button>
          <button type="button" className="vp-button vp-button-primary" onClick={() => onEdit(null)}>
            Ürün Ekle
          </button>
        </div>
      </div>
      <div className="vp-catalog-body">
        <nav className="vp-catalog-side" aria-label="Kategoriler">
          <button type="button" className="vp-button" aria-pressed={categoryId === null} onClick={() => filter(setCategoryId)(null)}>
            Tüm Ürünler ({view.products.length})
          </button>
          {view.categories
            .filter((c) => c.active)
            .sort((a, b) => a.order - b.order)
            .map((c) => (
              <button key={c.id} type="button" className="vp-button" aria-pressed={categoryId === c.id} onClick={() => filter(setCategoryId)(c.id)}>
                {c.name} ({view.products.filter((p) => p.categoryId === c.id).length})
              </button>
            ))}
        </nav>
        <div className="vp-catalog-main">
          <div className="vp-catalog-tools">
            <input
              className="vp-input"
              type="search"
              placeholder="Ürün adı veya barkod ara..."
              aria-label="Ürün adı veya barkod ara..."
              value={query}
              onChange={(e) => filter(setQuery)(e.target.value)}
            />
            <select className="vp-input" aria-label="Durum" value={state} onChange={(e) => filter(setState)(e.target.value as typeof state)}>
              <option value="all">Tüm Durumlar</option>
              <option value="active">Aktif</option>
              <option value="passive">Pasif</option>
            </select>
          </div>
          {rows.length === 0 ? (
            <p>{view.products.length > 0 ? "Bu filtrelere uyan ürün yok." : "Henüz ürün eklenmedi."}</p>
          ) : (
            <table>
              <thead>
                <tr>
                  <th>Ürün</th>
                  <th>Kategori</th>
                  <th>Satış Fiyatı</th>
                  <th>Stok Bağlantısı</th>
                  <th>Durum</th>
                  <th>İşlem</th>
                </tr>
              </thead>
              <tbody>
                {shown.map((p) => {
                  const stored = product(p.id);
                  return (
                    <tr key={p.id}>
                      <td>
                        {stored?.imageStatus === "ready" && stored.imageUrl ? <img className="vp-catalog-thumb" src={stored.imageUrl} alt="" /> : null}
                        <strong>{p.name}</strong>
                        {p.description ? <div><small>{p.description}</small></div> : null}
                      </td>
                      <td>{names.get(p.categoryId) ?? "-"}</td>
                      <td>{formatLira(p.price)}</td>
                      <td>{stockLinkText(p, recipes)}</td>
                      <td>
                        <input
                          type="checkbox"
                          role="switch"
                          aria-label={`${p.name} durumu`}
                          checked={p.active}
                          onChange={(e) => {
                            setProductActive(restaurantId, p.id, e.target.checked);
                            onMessage("Ürün durumu güncellendi.");
                          }}
                        />
                      </td>
                      <td>
                        <button type="button" className="vp-button" onClick={() => onEdit(p.id)}>
                          Düzenle
                        </button>
                      </td>
                    </tr>
                  );
                })}
              </tbody>
            </table>
          )}
          {pages > 1 ? (
            <div className="vp-catalog-tools">
              <button type="button" className="vp-button" disabled={page <= 1} onClick={() => setPage(page - 1)}>
                Önceki
              </button>
              <span>
                {Math.min(page, pages)} / {pages}
              </span>
              <button type="button" className="vp-button" disabled={page >= pages} onClick={() => setPage(page + 1)}>
                Sonraki
              </button>
            </div>
          ) : null}
        </div>
      </div>
    </>
  );
}
