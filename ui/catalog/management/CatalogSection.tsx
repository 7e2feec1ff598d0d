// The back-office section "Ürün Yönetimi": products, categories, the product
// editor with its sub-pages, the stock pages and the recipes.

import { useState } from "react";
import type { SectionProps } from "../../core/shell/sections";
import { findProduct } from "../rules";
import { useCatalog } from "../useCatalog";
import { RecipePage } from "../stock/RecipePage";
import { StockPage } from "../stock/StockPage";
import { useStockBook } from "../stock/useStockBook";
import { CategoryPage } from "./CategoryPage";
import { ProductEditor, type ProductSubPage } from "./ProductEditor";
import { ProductListPage } from "./ProductListPage";
import { PortionsPage, RemovablesPage, SidesPage } from "./ProductOptionPages";
import "./catalog.css";

type Page =
  | { kind: "products" }
  | { kind: "categories" }
  | { kind: "editor"; productId: string | null }
  | { kind: "portions" | "removables" | "sides"; productId: string }
  | { kind: "stock"; counted: boolean }
  | { kind: "recipes"; productId: string | null };

const NAV: Array<[string, Page]> = [
  ["Ürünler", { kind: "products" }],
  ["Kategori Yönetimi", { kind: "categories" }],
  ["Stok Yönetimi", { kind: "stock", counted: false }],
  ["Adetli Stok Yönetimi", { kind: "stock", counted: true }],
  ["Ürün Reçeteleri", { kind: "recipes", productId: null }],
];

export function CatalogSection({ restaurant, onBack, night }: SectionProps) {
  const restaurantId = restaurant.id;
  const categories = useCatalog(restaurantId);
  const stock = useStockBook(restaurantId);
  const [page, setPage] = useState<Page>({ kind: "products" });
  const [banner, setBanner] = useState("");

  const go = (next: Page) => {
    setBanner("");
    setPage(next);
  };
  const openSub = (kind: ProductSubPage, productId: string) => go(kind === "recipes" ? { kind: "recipes", productId } : { kind, productId });
  const common = { restaurantId, categories, onMessage: setBanner };
  // The wait for a picture ends when the catalog brings the edited product's picture.
  const pictureArrived =
    banner === "Görsel hazırlanıyor." && page.kind === "editor" && page.productId !== null && Boolean(findProduct(categories, page.productId)?.imageUrl);

  let body;
  switch (page.kind) {
    case "products":
      body = <ProductListPage {...common} recipes={stock.book?.recipes ?? []} onEdit={(productId) => go({ kind: "editor", productId })} onCategories={() => go({ kind: "categories" })} />;
      break;
    case "categories":
      body = <CategoryPage {...common} />;
      break;
    case "editor":
      body = (
        <ProductEditor
          key={page.productId ?? "new"}
          restaurantId={restaurantId}
          categories={categories}
          productId={page.productId}
          book={stock.book}
          onCancel={() => go({ kind: "products" })}
          onDone={(message, productId) => {
            setPage({ kind: "editor", productId });
            setBanner(message);
          }}
          onOpen={openSub}
          onStockChanged={() => void stock.reload()}
        />
      );
      break;
    case "portions":
    case "removables":
    case "sides": {
      const Sub = page.kind === "portions" ? PortionsPage : page.kind === "removables" ? RemovablesPage : SidesPage;
      body = (
        <>
          <button type="button" className="vp-button" onClick={() => go({ kind: "editor", productId: page.productId })}>
            Ürüne dön
          </button>
          <Sub {...common} productId={page.productId} book={stock.book} onProduct={(productId) => setPage({ kind: page.kind, productId })} />
        </>
      );
      break;
    }
    case "stock":
      body = <StockPage key={String(page.counted)} {...common} counted={page.counted} book={stock.book} error={stock.error} onChanged={stock.reload} />;
      break;
    case "recipes":
      body = <RecipePage categories={categories} book={stock.book} error={stock.error} productId={page.productId} onChanged={stock.reload} onMessage={setBanner} />;
      break;
  }

  return (
    <div className={`vp-catalog${night ? " vp-night" : ""}`}>
      <div className="vp-catalog-nav">
        <button type="button" className="vp-button" onClick={onBack}>
          Ana Menü
        </button>
        {NAV.map(([label, target]) => (
          <button
            key={label}
            type="button"
            className="vp-button"
            aria-pressed={page.kind === target.kind && (target.kind !== "stock" || (page.kind === "stock" && page.counted === target.counted))}
            onClick={() => go(target)}
          >
            {label}
          </button>
        ))}
      </div>
      {banner && !pictureArrived ? (
        <div className="vp-catalog-banner" role="status">
          <span>{banner}</span>
          <button type="button" className="vp-button" aria-label="Kapat" onClick={() => setBanner("")}>
            ×
          </button>
        </div>
      ) : null}
      {body}
    </div>
  );
}
