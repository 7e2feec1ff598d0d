// Left side of the order screen: category tabs, the category picker, the
// search and the product cards.

import { memo, useLayoutEffect, useRef, useState } from "react";
import type { Product } from "../../catalog/records";
import { isSoldOut } from "../../catalog/rules";
import { Dialog } from "../../core/dialog/Dialog";
import { formatLira } from "../../core/money";
import { ALL_CATEGORIES, categorySymbol, emptyListText, filterProducts, type ProductListView } from "./productList";

export interface ProductListProps {
  view: ProductListView;
  categoryId: string;
  search: string;
  onCategory(id: string): void;
  onSearch(text: string): void;
  onPick(product: Product): void;
}

// Cards are drawn a page at a time as the list scrolls: a large menu would
// otherwise cost far more than a frame on opening and on every keystroke.
const PAGE = 60;
const NEAR_END_PX = 600;

export function ProductList({ view, categoryId, search, onCategory, onSearch, onPick }: ProductListProps) {
  const [picker, setPicker] = useState(false);
  const shown = filterProducts(view, categoryId, search);
  const listKey = `${categoryId}\n${search}`;
  const [page, setPage] = useState({ key: listKey, limit: PAGE });
  const limit = page.key === listKey ? page.limit : PAGE;
  const scroller = useRef<HTMLElement>(null);
  const more = () => {
    const el = scroller.current;
    // No layout (clientHeight 0) means nothing is on a screen: draw no more.
    if (!el || el.clientHeight === 0 || limit >= shown.length) return;
    if (el.scrollTop + el.clientHeight >= el.scrollHeight - NEAR_END_PX) setPage({ key: listKey, limit: limit + PAGE });
  };
  // A tall screen whose first page does not reach the end asks for the next at once.
  useLayoutEffect(more);
  return (
    <section className="vp-oe-products" aria-label="Ürünler" ref={scroller} onScroll={more}>
      <div className="vp-oe-toolbar">
        <div className="vp-oe-tabs" role="tablist">
          <button type="button" role="tab" aria-selected={categoryId === ALL_CATEGORIES} onClick={() => onCategory(ALL_CATEGORIES)}>
            Tümü
          </button>
          {view.categories.map((c) => (
            <button type="button" role="tab" key={c.id} aria-selected={categoryId === c.id} onClick={() => onCategory(c.id)}>
              {c.name}
            </button>
          ))}
        </div>
        <button type="button" className="vp-button" onClick={() => setPicker(true)}>
          Kategori seç
        </button>
        <input
          className="vp-oe-search"
          type="search"
          placeholder="Ürün ara..."
          aria-label="Ürün ara"
          value={search}
          onChange={(e) => onSearch(e.target.value)}
        />
      </div>
      {shown.length === 0 ? (
        <p className="vp-oe-empty">{emptyListText(view)}</p>
      ) : (
        <div className="vp-oe-grid">
          {shown.slice(0, limit).map((entry) => (
            <ProductCard key={`${entry.category.id}/${entry.product.id}`} product={entry.product} categoryName={entry.category.name} onPick={onPick} />
          ))}
        </div>
      )}
      {picker ? (
        <Dialog title="Kategori seç" onClose={() => setPicker(false)}>
          {view.categories.length === 0 ? (
            <p className="vp-oe-muted">Henüz kategori yok.</p>
          ) : (
            <ul className="vp-oe-picker">
              {view.categories.map((c) => (
                <li key={c.id}>
                  <button
                    type="button"
                    onClick={() => {
                      onCategory(c.id);
                      onSearch("");
                      setPicker(false);
                    }}
                  >
                    <span>{c.name}</span> <span className="vp-oe-muted">{c.products.length} ürün</span>
                  </button>
                </li>
              ))}
            </ul>
          )}
        </Dialog>
      ) : null}
    </section>
  );
}

interface ProductCardProps {
  product: Product;
  categoryName: string;
  onPick(product: Product): void;
}

const ProductCard = memo(function ProductCard({ product, categoryName, onPick }: ProductCardProps) {
  const soldOut = isSoldOut(product);
  return (
    <button type="button" className="vp-oe-card" disabled={soldOut} onClick={() => onPick(product)}>
      <ProductPicture url={product.imageUrl} categoryName={categoryName} />
      <span className="vp-oe-card-name">{product.name}</span>
      <span className="vp-oe-card-foot">
        <span>{formatLira(product.price)}</span>
        {soldOut ? <span className="vp-oe-soldout">Tükendi</span> : <span className="vp-oe-plus">+</span>}
      </span>
    </button>
  );
});

export function ProductPicture({ url, categoryName }: { url: string | null; categoryName: string }) {
  return url ? (
    <img className="vp-oe-picture" src={url} alt="" loading="lazy" />
  ) : (
    <span className="vp-oe-picture vp-oe-symbol" aria-hidden="true">
      {categorySymbol(categoryName)}
    </span>
  );
}
