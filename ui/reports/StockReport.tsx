// "Stok Raporu": the stock book, read when the report opens or is refreshed;
// the last answer stays on the device and is shown first.
import { useCallback, useEffect, useMemo, useState } from "react";
import { CACHE_KEYS, readCache, writeCache } from "../core/storage";
import { Cards, Choice, ExportButton, lira, Search, Table, Tabs, usePagedFilters, useReportEnv } from "./frame";
import { distinctSorted, searchText } from "./figures";
import { pageOf } from "./pager";
import { Pager } from "./Pager";
import { PeriodFilter } from "./PeriodFilter";
import { presetPeriod, shownDateTime, type ReportPeriod } from "./period";
import { fetchStockBook, STOCK_FAILED_TEXT } from "./reportsApi";
import {
  categorySummary,
  listStock,
  movementRows,
  movementsCsv,
  MOVEMENTS_CSV_NAME,
  normalizeStockBook,
  STOCK_CSV_NAME,
  STOCK_STATUSES,
  stockCsv,
  stockRows,
  type StockFilter,
  type StockStatus,
} from "./stock";

type StockTab = "list" | "movements" | "critical" | "summary";
const TABS = [
  ["list", "Stok Listesi"],
  ["movements", "Stok Hareketleri"],
  ["critical", "Kritik Stoklar"],
  ["summary", "Kategori Özeti"],
] as const;

const liraOf = (amount: number) => lira(Math.round(amount * 100));
const fmt = (n: number) => n.toLocaleString("tr-TR", { maximumFractionDigits: 3 });

export function StockReport() {
  const { restaurantId, branchName } = useReportEnv();
  const [book, setBook] = useState(() => normalizeStockBook(readCache(CACHE_KEYS.stock(restaurantId))));
  const [failure, setFailure] = useState<string | null>(null);
  const [notice, setNotice] = useState<string | null>(null);
  const [loading, setLoading] = useState(false);
  const [tab, setTab] = useState<StockTab>("list");
  const [range, setRange] = useState<ReportPeriod>(() => ({ ...presetPeriod("month"), preset: "custom" }));
  const initial: Omit<StockFilter, "criticalOnly"> = { category: "", warehouse: "", kind: "", status: "", search: "", sort: "name" };
  const paged = usePagedFilters(initial, 10);

  const load = useCallback(
    (announce: boolean) => {
      let current = true;
      setLoading(true);
      fetchStockBook().then(
        (body) => {
          if (!current) return;
          writeCache(CACHE_KEYS.stock(restaurantId), body);
          setBook(normalizeStockBook(body));
          setFailure(null);
          setNotice(announce ? "Rapor yenilendi." : null);
          setLoading(false);
        },
        (error: unknown) => {
          if (!current) return;
          setFailure(error instanceof Error && error.message ? error.message : STOCK_FAILED_TEXT);
          setLoading(false);
        },
      );
      return () => {
        current = false;
      };
    },
    [restaurantId],
  );
  useEffect(() => load(false), [load]);

  const items = useMemo(() => stockRows(book, branchName), [book, branchName]);
  const listed = useMemo(
    () => listStock(items, { ...paged.filters, search: searchText(paged.filters.search), criticalOnly: tab === "critical" }),
    [items, paged.filters, tab],
  );
  const movements = useMemo(
    () => movementRows(book, branchName).filter((m) => m.time.slice(0, 16) >= range.from && m.time.slice(0, 16) <= range.to),
    [book, branchName, range],
  );
  const view = pageOf(listed, paged.page, paged.size);
  const movementView = pageOf(movements, paged.page, paged.size);
  const value = listed.reduce((s, r) => s + r.value, 0);

  return (
    <section className="vp-report" aria-label="Stok Raporu">
      <div className="vp-report-head">
        <h2>Stok Raporu</h2>
        <div className="vp-report-tools">
          {tab === "movements" ? (
            <ExportButton fileName={MOVEMENTS_CSV_NAME} content={() => movementsCsv(movements)} />
          ) : (
            <ExportButton fileName={STOCK_CSV_NAME} content={() => stockCsv(listed)} />
          )}
          <button type="button" className="vp-button" disabled={loading} onClick={() => load(true)}>
            {loading ? "Yenileniyor..." : "Raporu Yenile"}
          </button>
        </div>
      </div>
      {failure ? (
        <p className="vp-report-error" role="alert">
          {failure}
        </p>
      ) : notice ? (
        <p role="status">{notice}</p>
      ) : null}
      <div className="vp-report-filters">
        <Choice label="Kategori" all="Tüm Kategoriler" value={paged.filters.category} options={distinctSorted(items.map((i) => i.category))} onChange={paged.set("category")} />
        <Choice label="Depo" all="Tüm Depolar" value={paged.filters.warehouse} options={distinctSorted(items.map((i) => i.warehouse))} onChange={paged.set("warehouse")} />
        <Choice
          label="Stok Türü"
          all="Tüm Stoklar"
          value={paged.filters.kind}
          options={[
            ["malzeme", "Malzeme Stokları"],
            ["adetli", "Adetli Stoklar"],
          ]}
          onChange={(v) => paged.set("kind")(v as StockFilter["kind"])}
        />
        <Choice label="Stok Durumu" all="Tüm Durumlar" value={paged.filters.status} options={STOCK_STATUSES} onChange={(v) => paged.set("status")(v as StockStatus | "")} />
        <Search label="Stok ara" placeholder="Ürün adı, stok kodu veya barkod ara..." value={paged.filters.search} onChange={paged.set("search")} />
        <Choice
          label="Sıralama"
          all=""
          value={paged.filters.sort}
          options={[
            ["name", "Ürün Adı"],
            ["qty", "Kalan Stok"],
            ["value", "Stok Değeri"],
          ]}
          onChange={(v) => paged.set("sort")(v as StockFilter["sort"])}
        />
        <button type="button" className="vp-button" onClick={paged.reset}>
          {" Temizle"}
        </button>
      </div>
      <Cards
        items={[
          ["Toplam Stok Kalemi", String(listed.length), "Filtreye uyan malzeme ve adetli stok"],
          ["Toplam Stok Değeri", liraOf(value), "Mevcut miktar × birim maliyet"],
          ["Düşük / Kritik Stok", String(listed.filter((r) => r.status !== "Normal").length), "Azaldı, kritik ve stok yok"],
          ["Stok Hareketi", String(movements.length), "Seçilen tarih aralığında"],
        ]}
      />
      <Tabs<StockTab>
        label="Stok sekmeleri"
        value={tab}
        tabs={TABS}
        onChange={(t) => {
          setTab(t);
          paged.setPage(1);
        }}
      />
      <div className="vp-report-panel">
        {tab === "movements" ? (
          <>
            <PeriodFilter value={range} onChange={setRange} withTime={false} />
            <Table
              label="Stok Hareketleri"
              rows={movementView.rows}
              rowKey={(m) => m.id || `${m.time}${m.code}`}
              columns={[
                { head: "Tarih", cell: (m) => shownDateTime(m.time) },
                { head: "Ürün", cell: (m) => m.item },
                { head: "İşlem", cell: (m) => m.kind },
                { head: "Miktar", cell: (m) => `${fmt(m.qty)} ${m.unit}` },
                { head: "Personel", cell: (m) => m.staff },
                { head: "Kaynak", cell: (m) => m.source },
              ]}
            />
            <Pager view={movementView} sizes={[10, 25, 50]} size={paged.size} footer={`${movements.length} hareket`} onPage={paged.setPage} onSize={paged.setSize} />
          </>
        ) : tab === "summary" ? (
          <Table
            label="Kategori Özeti"
            rows={categorySummary(listed)}
            rowKey={(c) => c.category}
            columns={[
              { head: "Kategori", cell: (c) => c.category },
              { head: "Kalem", cell: (c) => c.items },
              { head: "Stok Değeri", cell: (c) => liraOf(c.value) },
              { head: "Düşük", cell: (c) => c.low },
              { head: "Pay", cell: (c) => `%${c.share.toFixed(1).replace(".", ",")}` },
            ]}
          />
        ) : (
          <>
            <Table
              label="Stok Listesi"
              rows={view.rows}
              rowKey={(r) => r.id}
              columns={[
                { head: "Stok Kodu", cell: (r) => r.code },
                { head: "Ürün / Malzeme", cell: (r) => r.name },
                { head: "Kategori", cell: (r) => r.category },
                { head: "Depo", cell: (r) => r.warehouse },
                { head: "Kalan Stok", cell: (r) => `${fmt(r.qty)} ${r.unit}` },
                { head: "Minimum", cell: (r) => fmt(r.min) },
                { head: "Birim Maliyet", cell: (r) => liraOf(r.unitCost) },
                { head: "Stok Değeri", cell: (r) => liraOf(r.value) },
                { head: "Durum", cell: (r) => r.status },
                { head: "Son Giriş", cell: (r) => (r.lastIn ? shownDateTime(r.lastIn) : "—") },
                { head: "Son Çıkış", cell: (r) => (r.lastOut ? shownDateTime(r.lastOut) : "—") },
              ]}
            />
            <Pager view={view} sizes={[10, 25, 50]} size={paged.size} footer={`${listed.length} stok kalemi`} onPage={paged.setPage} onSize={paged.setSize} />
          </>
        )}
      </div>
    </section>
  );
}
