// "Ödeme Raporu" and "Personel Raporu".
import { useMemo, useState } from "react";
import { Cards, Choice, ExportButton, lira, ReportFrame, Search, Table, Tabs, usePagedFilters, useReportEnv, useSalesSource } from "./frame";
import { distinctSorted, searchText } from "./figures";
import { pageOf } from "./pager";
import { Pager } from "./Pager";
import { PeriodFilter } from "./PeriodFilter";
import {
  filterEntries,
  methodRows,
  PAYMENT_CLASS_FILTERS,
  PAYMENT_CLASS_TABS,
  paymentCards,
  paymentCsv,
  paymentCsvName,
  paymentEntries,
  type MethodSort,
  type SalesType,
} from "./payments";
import { salesInPeriod } from "./saleRecord";
import { listStaff, STAFF_CSV_NAME, staffCsv, staffRows, staffTotals, type StaffSortKey } from "./staff";

const SALES_TYPES = [
  ["adisyon", "Adisyon"],
  ["hizli", "Hızlı Satış"],
  ["paket", "Paket Servis"],
] as const;

export function PaymentReport() {
  const { branches } = useReportEnv();
  const { state, period, setPeriod, reload } = useSalesSource();
  const paged = usePagedFilters({ branch: "", cls: "", salesType: "" as SalesType | "", tab: "", search: "" }, 20);
  const [sort, setSort] = useState<MethodSort>(null);
  const entries = useMemo(
    () => filterEntries(paymentEntries(state.data ?? [], branches), { period, branch: paged.filters.branch, cls: paged.filters.cls, salesType: paged.filters.salesType }),
    [state.data, branches, period, paged.filters],
  );
  const rows = useMemo(() => methodRows(entries, paged.filters.tab, searchText(paged.filters.search), sort), [entries, paged.filters, sort]);
  const cards = paymentCards(entries);
  const view = pageOf(rows, paged.page, paged.size);
  const sortBy = (column: "count" | "total" | "average") => setSort(sort?.column === column ? { column, descending: !sort.descending } : { column, descending: true });

  return (
    <ReportFrame
      title="Ödeme Raporu"
      loadingTitle="Ödeme raporu hazırlanıyor"
      state={state}
      onReload={reload}
      actions={<ExportButton fileName={paymentCsvName(period.from.slice(0, 10), period.to.slice(0, 10))} content={() => paymentCsv(rows)} />}
      filters={
        <>
          <PeriodFilter value={period} onChange={setPeriod} />
          <Choice label="Şube filtresi" all="Tüm Şubeler" value={paged.filters.branch} options={branches.map((b) => b.name)} onChange={paged.set("branch")} />
          <Choice label="Ödeme türü filtresi" all="Tüm Ödeme Türleri" value={paged.filters.cls} options={PAYMENT_CLASS_FILTERS} onChange={paged.set("cls")} />
          <Choice label="Satış türü filtresi" all="Tümü" value={paged.filters.salesType} options={SALES_TYPES} onChange={(v) => paged.set("salesType")(v as SalesType | "")} />
        </>
      }
    >
      {() => (
        <>
          <Cards
            items={[
              ["Toplam Tahsilat", lira(cards.totalMinor)],
              ["Toplam İşlem", String(cards.count)],
              ["Ortalama İşlem Tutarı", lira(cards.averageMinor)],
              ["Kart/Online Oranı", `%${cards.cardOnlineShare.toFixed(1).replace(".", ",")}`],
            ]}
          />
          <Tabs<string> label="Ödeme sınıfları" value={paged.filters.tab} tabs={PAYMENT_CLASS_TABS} onChange={paged.set("tab")} />
          <Search label="Ödeme türü ara" placeholder="Ödeme türü adı ara..." value={paged.filters.search} onChange={paged.set("search")} />
          <div className="vp-report-panel">
            <Table
              label="Ödeme türleri"
              rows={view.rows}
              rowKey={(r) => r.key}
              columns={[
                { head: "#", cell: (_, i) => view.offset + i + 1 },
                { head: "Ödeme Türü", cell: (r) => r.name },
                { head: "Ödeme Sınıfı", cell: (r) => r.className },
                { head: <button type="button" onClick={() => sortBy("count")}>İşlem Sayısı</button>, cell: (r) => r.count },
                { head: <button type="button" onClick={() => sortBy("total")}>Toplam Tutar</button>, cell: (r) => lira(r.totalMinor) },
                { head: <button type="button" onClick={() => sortBy("average")}>Ortalama Tutar</button>, cell: (r) => lira(r.averageMinor) },
                { head: "Toplam Satış %", cell: (r) => `%${r.share.toFixed(1).replace(".", ",")}` },
                { head: "Durum", cell: () => "Aktif" },
              ]}
            />
            <Pager view={view} sizes={[5, 10, 20]} size={paged.size} footer={`Toplam ${rows.length} ödeme türü gösteriliyor`} onPage={paged.setPage} onSize={paged.setSize} />
          </div>
        </>
      )}
    </ReportFrame>
  );
}

const STAFF_COLUMNS: ReadonlyArray<[StaffSortKey, string]> = [
  ["name", "Personel"],
  ["actions", "İşlem Sayısı"],
  ["products", "Eklenen Ürün"],
  ["tickets", "İşlem Yapılan Masa"],
  ["sales", "Ürün Satış Tutarı"],
  ["cancelledAmount", "İptal / İade"],
  ["net", "Net Satış"],
];

export function StaffReport() {
  const { state, period, setPeriod, reload } = useSalesSource();
  const [person, setPerson] = useState("");
  const [hall, setHall] = useState("");
  const [search, setSearch] = useState("");
  const [sort, setSort] = useState<{ key: StaffSortKey; descending: boolean }>({ key: "net", descending: true });
  const all = useMemo(() => staffRows(salesInPeriod(state.data ?? [], period)), [state.data, period]);
  const rows = useMemo(() => listStaff(all, person, hall, searchText(search), sort), [all, person, hall, search, sort]);
  const totals = staffTotals(rows);
  const liraOf = (amount: number) => lira(Math.round(amount * 100));
  const cell = (key: StaffSortKey, r: (typeof rows)[number]) =>
    key === "sales" || key === "cancelledAmount" || key === "net" ? liraOf(r[key]) : r[key];

  return (
    <ReportFrame
      title="Personel Raporu"
      loadingTitle="Personel raporu hazırlanıyor"
      state={state}
      onReload={reload}
      actions={<ExportButton label=" Excel'e Aktar " fileName={STAFF_CSV_NAME} content={() => staffCsv(rows)} />}
      filters={
        <>
          <PeriodFilter value={period} onChange={setPeriod} />
          <Choice label="Personel" all="Tümü" value={person} options={all.map((r) => r.name).sort((a, b) => a.localeCompare(b, "tr-TR"))} onChange={setPerson} />
          <Choice label="Şube / Salon" all="Tümü" value={hall} options={distinctSorted(all.flatMap((r) => r.halls))} onChange={setHall} />
          <Search label="Personel ara" placeholder="Personel adı ile ara..." value={search} onChange={setSearch} />
        </>
      }
    >
      {() => (
        <>
          <Cards
            items={[
              ["Toplam Personel", String(totals.people)],
              ["İşlem Sayısı", String(totals.actions)],
              ["Eklenen Ürün Adedi", String(totals.products)],
              ["Net Satış Tutarı", liraOf(totals.net)],
              ["İptal Edilen Ürün", String(totals.cancelledQty)],
            ]}
          />
          <div className="vp-report-grid">
            <div className="vp-report-panel">
              <h3>Personel Performans Listesi</h3>
              <Table
                label="Personel Performans Listesi"
                rows={rows}
                rowKey={(r) => r.name}
                columns={[
                  { head: "#", cell: (_, i) => i + 1 },
                  ...STAFF_COLUMNS.map(([key, head]) => ({
                    head: (
                      <button type="button" onClick={() => setSort({ key, descending: sort.key === key ? !sort.descending : true })}>
                        {head}
                      </button>
                    ),
                    cell: (r: (typeof rows)[number]) => cell(key, r),
                  })),
                ]}
                footer={
                  <tr>
                    <th colSpan={2}>Toplam</th>
                    <td>{totals.actions}</td>
                    <td>{totals.products}</td>
                    <td>{totals.tickets}</td>
                    <td>{liraOf(totals.sales)}</td>
                    <td>{liraOf(totals.cancelledAmount)}</td>
                    <td>{liraOf(totals.net)}</td>
                  </tr>
                }
              />
              <p className="vp-report-muted">Aynı masa farklı personeller tarafından işlem görebilir</p>
            </div>
            <div className="vp-report-panel">
              <h3>En Aktif Personeller</h3>
              <ol>
                {[...all]
                  .sort((a, b) => b.products - a.products)
                  .slice(0, 5)
                  .map((r) => (
                    <li key={r.name}>
                      {r.name}: {r.products} ürün
                    </li>
                  ))}
              </ol>
              <p className="vp-report-muted">Bir adisyona birden fazla personel ürün eklediğinde, her ürün onu ekleyen personele ayrı ayrı yazılır.</p>
            </div>
          </div>
        </>
      )}
    </ReportFrame>
  );
}
