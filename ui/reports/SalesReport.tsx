// "Satış Raporu": the list of sales with its cards, pager, detail drawer and export.
import { useMemo, useState } from "react";
import { Drawer } from "./Drawer";
import { Cards, Choice, ExportButton, lira, ReportFrame, Search, useReportEnv, useSalesSource } from "./frame";
import { searchText } from "./figures";
import { pageOf } from "./pager";
import { Pager } from "./Pager";
import { PeriodFilter } from "./PeriodFilter";
import { shownDateTime, type ReportPeriod } from "./period";
import { listSalesRows, SALES_CSV_NAME, SALES_PAYMENT_FILTERS, salesBranchChoices, salesCards, salesCsv, salesRow, type SalesRow } from "./salesList";

const PAGE_SIZES = [8, 15, 25, 50];

function SaleDetail({ row, onClose }: { row: SalesRow; onClose(): void }) {
  const facts: Array<[string, string]> = [
    ["Fiş No", row.fisNo],
    ["Tarih", shownDateTime(row.tarih)],
    ["Sipariş Türü", row.source === "table" ? "Masa Siparişi" : row.satisTuru],
    ...(row.masa ? ([["Masa", row.masa]] as Array<[string, string]>) : []),
    ...(row.salon ? ([["Salon", row.salon]] as Array<[string, string]>) : []),
    ["Şube", row.sube],
    ["Satışı Kapatan", row.personel || "—"],
    ...(row.acan ? ([["Masayı Açan", row.acan]] as Array<[string, string]>) : []),
    ["Ödeme Türü", row.odemeTuru],
    ["Durum", row.durum],
  ];
  return (
    <Drawer
      title="Satış Detayı"
      closeLabel="Detayı kapat"
      onClose={onClose}
      footer={
        <div className="vp-report-tools">
          <button type="button" className="vp-button" onClick={() => window.print()}>
            Yazdır
          </button>
          <button type="button" className="vp-button" onClick={onClose}>
            Kapat
          </button>
        </div>
      }
    >
      <h4>Genel Bilgiler</h4>
      <dl>
        {facts.map(([k, v]) => (
          <div key={k} style={{ display: "contents" }}>
            <dt>{k}</dt>
            <dd>{v}</dd>
          </div>
        ))}
      </dl>
      <h4>Ürünler</h4>
      <table className="vp-report-table" aria-label="Ürünler">
        <thead>
          <tr>
            <th>Ürün Adı</th>
            <th>Adet</th>
            <th>Birim Fiyat</th>
            <th>Tutar</th>
          </tr>
        </thead>
        <tbody>
          {row.urunler.map((u, i) => (
            <tr key={i}>
              <td>{u.ad}</td>
              <td>{u.adet}</td>
              <td>{lira(u.birimMinor)}</td>
              <td>{lira(Math.round(u.adet * u.birimMinor))}</td>
            </tr>
          ))}
        </tbody>
      </table>
      <h4>Ödeme Özeti</h4>
      <dl aria-label="Ödeme Özeti">
        <dt>Ara Toplam</dt>
        <dd>{lira(row.araToplamMinor)}</dd>
        <dt>İndirim</dt>
        <dd>{lira(row.indirimMinor)}</dd>
        <dt>Net Tutar</dt>
        <dd>{lira(row.netMinor)}</dd>
        {row.odemeler.map((p, i) => (
          <div key={i} style={{ display: "contents" }}>
            <dt>Ödeme · {p.ad}</dt>
            <dd>{lira(p.tutarMinor)}</dd>
          </div>
        ))}
      </dl>
      {row.iptaller.length > 0 ? (
        <>
          <h4>İptal Edilen Ürünler</h4>
          <ul>
            {row.iptaller.map((c, i) => (
              <li key={i}>
                {c.adet} × {c.ad} · {c.kisi || "—"} · {c.saat} <strong>{lira(c.tutarMinor)}</strong>
              </li>
            ))}
          </ul>
        </>
      ) : null}
      <h4>Müşteri Notu</h4>
      <p>Yok</p>
    </Drawer>
  );
}

export function SalesReport() {
  const { branches } = useReportEnv();
  const { state, period, setPeriod, reload } = useSalesSource();
  const [payment, setPayment] = useState("");
  const [branch, setBranch] = useState("");
  const [search, setSearch] = useState("");
  const [newestFirst, setNewestFirst] = useState(true);
  const [page, setPage] = useState(1);
  const [size, setSize] = useState(15);
  const [openId, setOpenId] = useState<string | null>(null);
  const reset = <T,>(set: (v: T) => void) => (v: T) => {
    set(v);
    setPage(1);
  };

  const all = useMemo(() => (state.data ?? []).map((s) => salesRow(s, branches)), [state.data, branches]);
  const rows = useMemo(
    () => listSalesRows(all, { period, payment, branch, search: searchText(search), newestFirst }),
    [all, period, payment, branch, search, newestFirst],
  );
  const view = pageOf(rows, page, size);
  const cards = salesCards(rows);
  const open = rows.find((r) => r.id === openId) ?? null;

  return (
    <ReportFrame
      title="Satış Raporu"
      loadingTitle="Satış raporu hazırlanıyor"
      state={state}
      onReload={() => {
        setPage(1);
        reload();
      }}
      actions={<ExportButton fileName={SALES_CSV_NAME} content={() => salesCsv(rows)} />}
      filters={
        <>
          <PeriodFilter value={period} onChange={reset<ReportPeriod>(setPeriod)} />
          <Choice label="Ödeme türüne göre filtrele" all="Tüm Ödeme Türleri" value={payment} options={SALES_PAYMENT_FILTERS} onChange={reset(setPayment)} />
          <Choice label="Şube seç" all="Tüm Şubeler" value={branch} options={salesBranchChoices(all, branches)} onChange={reset(setBranch)} />
          <Search label="Satış ara" placeholder="Fiş no, masa, ürün ara..." value={search} onChange={reset(setSearch)} />
        </>
      }
    >
      {() => (
        <>
          <Cards
            items={[
              ["Toplam Satış", lira(cards.totalMinor)],
              ["Toplam Sipariş", String(cards.count)],
              ["Ortalama Hesap Tutarı", lira(cards.averageMinor)],
              ["Toplam İndirim", lira(cards.discountMinor)],
            ]}
          />
          <div className="vp-report-panel">
            <h3>Satışlar</h3>
            {rows.length === 0 ? (
              <p className="vp-report-muted">Bu filtrelere uygun satış kaydı bulunamadı.</p>
            ) : (
              <table className="vp-report-table" aria-label="Satışlar">
                <thead>
                  <tr>
                    <th>#</th>
                    <th>
                      <button type="button" onClick={() => setNewestFirst(!newestFirst)}>
                        Tarih {newestFirst ? "↓" : "↑"}
                      </button>
                    </th>
                    <th>Fiş No</th>
                    <th>Masa / Sipariş</th>
                    <th>Ödeme</th>
                    <th>Tutar</th>
                    <th>İndirim</th>
                    <th>Net Tutar</th>
                    <th>Detay</th>
                  </tr>
                </thead>
                <tbody>
                  {view.rows.map((r, i) => (
                    <tr key={r.id} aria-selected={r.id === openId}>
                      <td>{view.offset + i + 1}</td>
                      <td>{shownDateTime(r.tarih)}</td>
                      <td>{r.fisNo}</td>
                      <td>{r.masa || r.satisTuru}</td>
                      <td>{r.odemeTuru}</td>
                      <td>{lira(r.araToplamMinor)}</td>
                      <td>{lira(r.indirimMinor)}</td>
                      <td>{lira(r.netMinor)}</td>
                      <td>
                        <button type="button" className="vp-button" onClick={() => setOpenId(r.id)}>
                          {" Detay"}
                        </button>
                      </td>
                    </tr>
                  ))}
                </tbody>
              </table>
            )}
            <Pager
              view={view}
              sizes={PAGE_SIZES}
              size={size}
              sizeText={(s) => `${s} / sayfa`}
              footer={`${rows.length} kayıt gösteriliyor`}
              onPage={setPage}
              onSize={reset(setSize)}
            />
          </div>
          {open ? <SaleDetail row={open} onClose={() => setOpenId(null)} /> : null}
        </>
      )}
    </ReportFrame>
  );
}
