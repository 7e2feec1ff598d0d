// "Paket Servis Raporu" and "Paket Sipariş Geçmişi".
import { useMemo, useState } from "react";
import { CountAmountChart, RingChart } from "./charts";
import { Drawer } from "./Drawer";
import { Cards, Choice, ExportButton, lira, ReportFrame, Search, Table, Tabs, usePagedFilters, useDeliverySource } from "./frame";
import { distinctSorted, searchText } from "./figures";
import { pageOf } from "./pager";
import { Pager } from "./Pager";
import { PeriodFilter } from "./PeriodFilter";
import { localDate, shownDateTime } from "./period";
import {
  DELIVERY_CSV_NAME,
  DELIVERY_GROUPINGS,
  deliveryBreakdown,
  deliveryCsv,
  deliveryFigures,
  deliveryPayments,
  historyCsv,
  historyCsvName,
  historyRows,
  listDeliveries,
  listHistory,
  PLATFORM_GROUP_LABELS,
  STATUS_GROUP_LABELS,
  type DeliveryGrouping,
  type HistoryRow,
  type PlatformGroup,
  type StatusGroup,
} from "./delivery";

const LOADING_LINE = "Paket siparişleri yükleniyor, lütfen bekleyin.";

export function DeliveryReport() {
  const { state, period, setPeriod, reload } = useDeliverySource();
  const [platform, setPlatform] = useState<PlatformGroup | "">("");
  const [payment, setPayment] = useState("");
  const [status, setStatus] = useState<StatusGroup | "">("");
  const [grouping, setGrouping] = useState<DeliveryGrouping>("platform");
  const rows = useMemo(() => listDeliveries(state.data ?? [], { period, platform, payment, status }), [state.data, period, platform, payment, status]);
  const groups = deliveryBreakdown(rows, grouping);

  return (
    <ReportFrame
      title="Paket Servis Raporu"
      loadingTitle="Rapor hazırlanıyor"
      loadingLine={LOADING_LINE}
      state={state}
      onReload={reload}
      actions={<ExportButton fileName={DELIVERY_CSV_NAME} content={() => deliveryCsv(grouping, groups)} />}
      filters={
        <>
          <PeriodFilter value={period} onChange={setPeriod} />
          <Choice label="Platform seç" all="Tüm Platformlar" value={platform} options={PLATFORM_GROUP_LABELS} onChange={(v) => setPlatform(v as PlatformGroup | "")} />
          <Choice label="Ödeme türü seç" all="Tüm Ödeme Türleri" value={payment} options={deliveryPayments(state.data ?? [])} onChange={setPayment} />
          <Choice label="Durum seç" all="Tüm Durumlar" value={status} options={STATUS_GROUP_LABELS} onChange={(v) => setStatus(v as StatusGroup | "")} />
        </>
      }
    >
      {() => {
        const f = deliveryFigures(rows);
        return (
          <>
            <Cards
              items={[
                ["Toplam Sipariş", String(f.count), "Sipariş adedi"],
                ["Toplam Ciro", lira(f.amountMinor), "İptaller hariç"],
                ["Ortalama Sepet", lira(f.averageMinor), "İptaller hariç"],
                ["Teslim Edilen Sipariş", String(f.delivered), "Tamamlanan teslimatlar"],
              ]}
            />
            <div className="vp-report-grid">
              <div className="vp-report-panel">
                <h3>Platformlar</h3>
                <RingChart slices={f.platforms.map((p) => ({ label: p.label, value: p.count }))} />
                <ul aria-label="Platformlar">
                  {f.platforms.map((p) => (
                    <li key={p.key}>
                      {p.label}: {p.count}
                    </li>
                  ))}
                </ul>
              </div>
              <div className="vp-report-panel">
                <h3>Durumlar</h3>
                <RingChart slices={f.statuses.map((s) => ({ label: s.label, value: s.count }))} />
                <ul aria-label="Durumlar">
                  {f.statuses.map((s) => (
                    <li key={s.key}>
                      {s.label}: {s.count}
                    </li>
                  ))}
                </ul>
              </div>
            </div>
            <div className="vp-report-panel">
              <h3>Saatlik Sipariş</h3>
              <CountAmountChart points={f.hours.map((h) => ({ label: h.label, count: h.count, amount: h.amountMinor / 100 }))} />
            </div>
            <div className="vp-report-panel">
              <Tabs<DeliveryGrouping> label="Gruplama" value={grouping} tabs={DELIVERY_GROUPINGS} onChange={setGrouping} />
              <Table
                label="Dağılım"
                rows={groups}
                rowKey={(g) => g.label}
                columns={[
                  { head: DELIVERY_GROUPINGS.find(([k]) => k === grouping)?.[1], cell: (g) => g.label },
                  { head: "Sipariş Sayısı", cell: (g) => g.count },
                  { head: "Toplam Tutar", cell: (g) => lira(g.amountMinor) },
                  { head: "Toplam İçindeki Payı", cell: (g) => `%${g.share.toFixed(1).replace(".", ",")}` },
                ]}
              />
            </div>
          </>
        );
      }}
    </ReportFrame>
  );
}

function HistoryDetail({ row, onClose }: { row: HistoryRow; onClose(): void }) {
  const o = row.order;
  const notes = [o.customerNote, o.clientNote, o.orderNote].filter(Boolean).join(" · ");
  return (
    <Drawer
      title={`Sipariş ${row.number || row.posId}`}
      closeLabel="Kapat"
      onClose={onClose}
      footer={
        <div className="vp-report-tools">
          <button type="button" className="vp-button" onClick={() => window.print()}>
            {" Yazdır"}
          </button>
          <button type="button" className="vp-button" onClick={onClose}>
            Kapat
          </button>
        </div>
      }
    >
      <dl>
        <dt>Tarih</dt>
        <dd>{shownDateTime(row.time)}</dd>
        <dt>Müşteri</dt>
        <dd>{row.customer || "-"}</dd>
        <dt>Telefon</dt>
        <dd>{row.phone || "-"}</dd>
        <dt>Adres</dt>
        <dd>{row.address || "-"}</dd>
        {notes ? (
          <>
            <dt>Not</dt>
            <dd>{notes}</dd>
          </>
        ) : null}
      </dl>
      <table className="vp-report-table" aria-label="Ürünler">
        <thead>
          <tr>
            <th>Ürün</th>
            <th>Adet</th>
            <th>Tutar</th>
          </tr>
        </thead>
        <tbody>
          {o.products.map((p, i) => (
            <tr key={i}>
              <td>
                {p.name.tr}
                {p.removedIngredients.length ? <div>Çıkarılan: {p.removedIngredients.join(", ")}</div> : null}
                {p.extraIngredients?.length ? <div>Ekstra: {p.extraIngredients.map((e) => e.name).join(", ")}</div> : null}
                {p.note ? <div>Not: {p.note}</div> : null}
              </td>
              <td>{p.count}</td>
              <td>{lira(Math.round(p.totalPriceWithOption * 100))}</td>
            </tr>
          ))}
        </tbody>
      </table>
      <dl>
        <dt>İndirim</dt>
        <dd>{lira(Math.max(0, o.products.reduce((s, p) => s + Math.round(p.totalPriceWithOption * 100), 0) - row.amountMinor))}</dd>
        <dt>Ödeme Türü</dt>
        <dd>{row.payment}</dd>
        <dt>Toplam</dt>
        <dd>{lira(row.amountMinor)}</dd>
      </dl>
    </Drawer>
  );
}

export function DeliveryHistoryReport() {
  const { state, period, setPeriod, reload } = useDeliverySource();
  const paged = usePagedFilters({ platform: "", payment: "", search: "", tab: "all" as "all" | "delivered" | "cancelled" }, 25);
  const [openId, setOpenId] = useState<string | null>(null);
  const inPeriod = useMemo(() => historyRows(state.data ?? [], period), [state.data, period]);
  const rows = useMemo(() => listHistory(inPeriod, { ...paged.filters, search: searchText(paged.filters.search) }), [inPeriod, paged.filters]);
  const view = pageOf(rows, paged.page, paged.size);
  const open = rows.find((r) => r.id === openId) ?? null;
  const delivered = inPeriod.filter((r) => r.delivered).length;

  return (
    <ReportFrame
      title="Paket Sipariş Geçmişi"
      loadingTitle="Rapor hazırlanıyor"
      loadingLine={LOADING_LINE}
      state={state}
      onReload={reload}
      actions={<ExportButton label=" Excel'e Aktar" fileName={historyCsvName(localDate(new Date()))} content={() => historyCsv(rows)} />}
      filters={
        <>
          <PeriodFilter value={period} onChange={setPeriod} />
          <Choice label="Platform" all="Tüm platformlar" value={paged.filters.platform} options={distinctSorted(inPeriod.map((r) => r.platform))} onChange={paged.set("platform")} />
          <Choice label="Ödeme türü" all="Tüm ödeme türleri" value={paged.filters.payment} options={distinctSorted(inPeriod.map((r) => r.payment))} onChange={paged.set("payment")} />
          <button type="button" className="vp-button" onClick={reload}>
            Yenile
          </button>
          <Search label="Sipariş ara" placeholder="Sipariş no, müşteri, telefon veya adres ara" value={paged.filters.search} onChange={paged.set("search")} />
        </>
      }
    >
      {() => (
        <>
          <Tabs<"all" | "delivered" | "cancelled">
            label="Sipariş durumu"
            value={paged.filters.tab}
            tabs={[
              ["all", `Tümü (${inPeriod.length})`],
              ["delivered", `Teslim Edildi (${delivered})`],
              ["cancelled", `İptal Edildi (${inPeriod.length - delivered})`],
            ]}
            onChange={paged.set("tab")}
          />
          <div className="vp-report-panel">
            {rows.length === 0 ? (
              <p className="vp-report-muted">{inPeriod.length === 0 ? "Henüz teslim edilen ya da iptal edilen paket siparişi yok." : "Seçili filtrelere uyan sipariş bulunamadı."}</p>
            ) : (
              <Table
                label="Paket siparişleri"
                rows={view.rows}
                rowKey={(r) => r.id}
                columns={[
                  { head: "Tarih / Saat", cell: (r) => shownDateTime(r.time) },
                  { head: "Sipariş No", cell: (r) => r.number || r.posId },
                  { head: "Müşteri", cell: (r) => r.customer },
                  { head: "Adres", cell: (r) => r.address },
                  { head: "Platform", cell: (r) => r.platform },
                  { head: "Ödeme", cell: (r) => r.payment },
                  { head: "Tutar", cell: (r) => lira(r.amountMinor) },
                  { head: "Durum", cell: (r) => (r.delivered ? "Teslim Edildi" : "İptal Edildi") },
                  {
                    head: "İşlem",
                    cell: (r) => (
                      <button type="button" className="vp-button" onClick={() => setOpenId(r.id)}>
                        {" Detay"}
                      </button>
                    ),
                  },
                ]}
              />
            )}
            <Pager view={view} sizes={[25]} size={25} footer={`${rows.length} sipariş`} onPage={paged.setPage} onSize={paged.setSize} />
          </div>
          {open ? <HistoryDetail row={open} onClose={() => setOpenId(null)} /> : null}
        </>
      )}
    </ReportFrame>
  );
}
