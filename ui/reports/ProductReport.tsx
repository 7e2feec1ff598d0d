// "Ürün Raporu" and "Kategori Raporu".
import { useMemo, useState } from "react";
import { useCatalog } from "../catalog/useCatalog";
import { HourBars } from "./charts";
import { Cards, Choice, ExportButton, lira, ReportFrame, Search, Table, Tabs, usePagedFilters, useReportEnv, useSalesSource } from "./frame";
import { distinctSorted, percentText, searchText } from "./figures";
import { pageOf } from "./pager";
import { Pager } from "./Pager";
import { PeriodFilter } from "./PeriodFilter";
import {
  CATEGORY_CSV_NAME,
  categoryCards,
  categoryCsv,
  categoryRows,
  listCategories,
  listProducts,
  PRODUCT_CSV_NAME,
  PRODUCT_REPORT_TYPES,
  productAverage,
  productCards,
  productCsv,
  productRows,
  type CategorySort,
  type CategoryTab,
  type ProductReportType,
  type ProductRow,
} from "./products";
import { salesInPeriod } from "./saleRecord";

const liraOf = (amount: number) => lira(Math.round(amount * 100));

export function ProductReport() {
  const { branches, restaurantId } = useReportEnv();
  const catalog = useCatalog(restaurantId);
  const { state, period, setPeriod, reload } = useSalesSource();
  const paged = usePagedFilters({ type: "all" as ProductReportType, branch: "", category: "", search: "" }, 12);
  const [detail, setDetail] = useState<ProductRow | null>(null);
  const all = useMemo(() => productRows(salesInPeriod(state.data ?? [], period), catalog, branches), [state.data, period, catalog, branches]);
  const rows = useMemo(() => listProducts(all, { ...paged.filters, search: searchText(paged.filters.search) }), [all, paged.filters]);
  const view = pageOf(rows, paged.page, paged.size);
  const cards = productCards(rows);

  return (
    <ReportFrame
      title="Ürün Raporu"
      loadingTitle="Ürün raporu hazırlanıyor"
      state={state}
      onReload={reload}
      actions={<ExportButton fileName={PRODUCT_CSV_NAME} content={() => productCsv(rows)} />}
      filters={
        <>
          <PeriodFilter value={period} onChange={setPeriod} />
          <Choice label="Ürün raporu türü" all="" value={paged.filters.type} options={PRODUCT_REPORT_TYPES} onChange={(v) => paged.set("type")(v as ProductReportType)} />
          <Choice label="Şube" all="Tüm Şubeler" value={paged.filters.branch} options={distinctSorted(all.map((r) => r.branch))} onChange={paged.set("branch")} />
          <Choice label="Kategori" all="Tüm Kategoriler" value={paged.filters.category} options={distinctSorted(all.map((r) => r.category))} onChange={paged.set("category")} />
          <Search label="Ürün ara" placeholder="Ürün adı, barkod veya kategori ara..." value={paged.filters.search} onChange={paged.set("search")} />
        </>
      }
    >
      {() => (
        <>
          <Cards
            items={[
              ["Toplam Ürün Satışı", String(cards.qty)],
              ["Toplam Satış Tutarı", liraOf(cards.amount)],
              ["Ortalama Ürün Fiyatı", liraOf(cards.average)],
              ["Toplam Ürün Çeşidi", String(cards.kinds)],
            ]}
          />
          <div className="vp-report-panel">
            <Table
              label="Ürünler"
              rows={view.rows}
              rowKey={(r) => r.key}
              columns={[
                { head: "#", cell: (_, i) => view.offset + i + 1 },
                { head: "Ürün", cell: (r) => r.name },
                { head: "Kategori", cell: (r) => r.category },
                { head: "Satış Adedi", cell: (r) => r.qty },
                { head: "Satış Tutarı", cell: (r) => liraOf(r.amount) },
                { head: "Ortalama Fiyat", cell: (r) => liraOf(productAverage(r)) },
                { head: "Kâr Oranı", cell: () => "—" },
                { head: "Kalan Stok", cell: (r) => (r.stock === null ? "—" : r.stock) },
                { head: "Stok Durumu", cell: (r) => r.stockState },
                { head: "Durum", cell: (r) => (r.active ? "Aktif" : "Pasif") },
                {
                  head: "İşlemler",
                  cell: (r) => (
                    <button type="button" className="vp-button" onClick={() => setDetail(detail?.key === r.key ? null : r)}>
                      {" Detay"}
                    </button>
                  ),
                },
              ]}
            />
            {detail ? (
              <div className="vp-report-panel" aria-label="Saatlik satış">
                <h3>{detail.name} · 08:00–23:00</h3>
                <HourBars values={detail.hourly} />
              </div>
            ) : null}
            <Pager view={view} sizes={[10, 12, 15, 25]} size={paged.size} footer={`Toplam ${rows.length} ürün gösteriliyor`} onPage={paged.setPage} onSize={paged.setSize} />
          </div>
        </>
      )}
    </ReportFrame>
  );
}

const CATEGORY_TABS = [
  ["all", "Tüm Kategoriler"],
  ["top", "En Çok Satanlar"],
  ["least", "En Az Satanlar"],
] as const;

export function CategoryReport() {
  const { restaurantId } = useReportEnv();
  const catalog = useCatalog(restaurantId);
  const { state, period, setPeriod, reload } = useSalesSource();
  const paged = usePagedFilters({ tab: "all" as CategoryTab, sort: "qty" as CategorySort, search: "" }, 12);
  const all = useMemo(() => categoryRows(salesInPeriod(state.data ?? [], period), catalog), [state.data, period, catalog]);
  const rows = useMemo(() => listCategories(all, paged.filters.tab, paged.filters.sort, searchText(paged.filters.search)), [all, paged.filters]);
  const cards = categoryCards(all);
  const view = pageOf(rows, paged.page, paged.size);

  return (
    <ReportFrame
      title="Kategori Raporu"
      loadingTitle="Kategori raporu hazırlanıyor"
      state={state}
      onReload={reload}
      actions={<ExportButton fileName={CATEGORY_CSV_NAME} content={() => categoryCsv(rows, cards.amount)} />}
      filters={
        <>
          <PeriodFilter value={period} onChange={setPeriod} />
          <Search label="Kategori ara" placeholder="Kategori adı ara..." value={paged.filters.search} onChange={paged.set("search")} />
          <Choice
            label="Sıralama"
            all=""
            value={paged.filters.sort}
            options={[
              ["products", "Ürün Sayısı"],
              ["qty", "Satış Adedi "],
              ["amount", "Satış Tutarı "],
            ]}
            onChange={(v) => paged.set("sort")(v as CategorySort)}
          />
        </>
      }
    >
      {() => (
        <>
          <Cards
            items={[
              ["Toplam Kategori Satışı", liraOf(cards.amount), "Seçili aralıkta, indirim düşülmüş"],
              ["Toplam Satılan Adet", String(cards.qty), "Satılan ürün adedi"],
              ["Ortalama Kategori Satışı", liraOf(cards.perCategory), "Kategori başına"],
              ["Aktif Kategori Sayısı", String(cards.activeCount), "Katalogdaki aktif kategoriler"],
            ]}
          />
          <Tabs<CategoryTab> label="Kategori listesi" value={paged.filters.tab} tabs={CATEGORY_TABS} onChange={paged.set("tab")} />
          <div className="vp-report-panel">
            <Table
              label="Kategoriler"
              rows={view.rows}
              rowKey={(r) => r.name}
              columns={[
                { head: "#", cell: (_, i) => view.offset + i + 1 },
                { head: "Kategori", cell: (r) => r.name },
                { head: "Ürün Sayısı", cell: (r) => r.productCount },
                { head: "Satış Adedi", cell: (r) => r.qty },
                { head: "Satış Tutarı", cell: (r) => liraOf(r.amount) },
                { head: "Ortalama Fiyat", cell: (r) => liraOf(r.qty ? r.amount / r.qty : 0) },
                { head: "Toplam Satış %", cell: (r) => `%${percentText(r.amount, cards.amount)}` },
                { head: "Durum", cell: (r) => (r.active ? "Aktif" : "Pasif") },
                { head: "İşlemler", cell: (r) => <span title={r.products.map((p) => `${p.name}: ${p.qty}`).join(", ")}>{r.products.length} ürün</span> },
              ]}
            />
            <Pager view={view} sizes={[10, 12, 20, 50]} size={paged.size} footer={`Toplam ${rows.length} kategori gösteriliyor`} onPage={paged.setPage} onSize={paged.setSize} />
          </div>
        </>
      )}
    </ReportFrame>
  );
}
