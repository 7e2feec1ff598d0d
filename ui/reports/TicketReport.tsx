// "Masa Adisyon Raporu".
import { useMemo, useState } from "react";
import { Drawer } from "./Drawer";
import { Cards, Choice, ExportButton, lira, ReportFrame, Search, Table, usePagedFilters, useSalesSource } from "./frame";
import { searchText } from "./figures";
import { pageOf } from "./pager";
import { Pager } from "./Pager";
import { PeriodFilter } from "./PeriodFilter";
import { shownDateTime } from "./period";
import { salesInPeriod } from "./saleRecord";
import { listTickets, TICKET_CSV_NAME, ticketCards, ticketChoices, ticketCsv, ticketRows, tableTimeText, waiterShares, type TicketRow } from "./tickets";

const liraOf = (amount: number) => lira(Math.round(amount * 100));

function TicketDetail({ row, onClose }: { row: TicketRow; onClose(): void }) {
  const kept = row.products.filter((p) => !p.cancelled);
  return (
    <Drawer title={`Adisyon ${row.number}`} closeLabel="Kapat" onClose={onClose}>
      <dl>
        <dt>Açılış</dt>
        <dd>{shownDateTime(row.opened)}</dd>
        <dt>Kapanış</dt>
        <dd>{shownDateTime(row.closed)}</dd>
        <dt>Masa Süresi</dt>
        <dd>{tableTimeText(row.minutes)}</dd>
        <dt>Kişi</dt>
        <dd>{row.guests ?? "—"}</dd>
        <dt>Ürün</dt>
        <dd>{kept.reduce((s, p) => s + p.qty, 0)}</dd>
        <dt>Net Tutar</dt>
        <dd>{liraOf(row.amount)}</dd>
        <dt>Ödemeyi Alan</dt>
        <dd>{row.closedBy || "—"}</dd>
      </dl>
      <h4>Zaman Çizelgesi</h4>
      <ol>
        <li>{row.opened.slice(11, 16)} Masa açıldı</li>
        {row.products.map((p, i) => (
          <li key={i}>
            {p.addedAt} {p.qty} × {p.name}
            {p.cancelled ? " (iptal)" : ""}
          </li>
        ))}
        <li>{row.closed.slice(11, 16)} Ödeme alındı ve masa kapatıldı</li>
      </ol>
      <h4>Masayla İlgilenen Garsonlar</h4>
      <ul>
        {waiterShares(row).map((w) => (
          <li key={w.name}>
            {w.name}: {w.qty} ürün, {liraOf(w.amount)} (%{w.share.toFixed(1).replace(".", ",")})
          </li>
        ))}
      </ul>
      <p className="vp-report-muted">Ürün katkısı, ürünleri gerçekten ekleyen personele göre gösterilir. İndirim öncesi tutarlar kullanılır.</p>
      <h4>Ürün Detayları</h4>
      <Table
        label="Ürün Detayları"
        rows={row.products}
        rowKey={(p) => `${p.name}${p.addedAt}${p.cancelled}${row.products.indexOf(p)}`}
        columns={[
          { head: "Ürün", cell: (p) => `${p.name}${p.cancelled ? " (iptal)" : ""}` },
          { head: "Adet", cell: (p) => p.qty },
          { head: "Birim", cell: (p) => liraOf(p.unit) },
          { head: "Ekleyen", cell: (p) => p.addedBy },
        ]}
      />
    </Drawer>
  );
}

export function TicketReport() {
  const { state, period, setPeriod, reload } = useSalesSource();
  const paged = usePagedFilters({ hall: "", table: "", person: "", payment: "", search: "" }, 10);
  const [openId, setOpenId] = useState<string | null>(null);
  const all = useMemo(() => ticketRows(salesInPeriod(state.data ?? [], period)), [state.data, period]);
  const rows = useMemo(() => listTickets(all, { ...paged.filters, search: searchText(paged.filters.search) }), [all, paged.filters]);
  const choices = ticketChoices(all);
  const cards = ticketCards(rows);
  const view = pageOf(rows, paged.page, paged.size);
  const open = rows.find((r) => r.id === openId) ?? null;

  return (
    <ReportFrame
      title="Masa Adisyon Raporu"
      loadingTitle="Adisyon raporu hazırlanıyor"
      state={state}
      onReload={reload}
      actions={<ExportButton fileName={TICKET_CSV_NAME} content={() => ticketCsv(rows)} />}
      filters={
        <>
          <PeriodFilter value={period} onChange={setPeriod} />
          <Choice label="Salon" all="Tümü" value={paged.filters.hall} options={choices.halls} onChange={paged.set("hall")} />
          <Choice label="Masa" all="Tümü" value={paged.filters.table} options={choices.tables} onChange={paged.set("table")} />
          <Choice label="Personel" all="Tümü" value={paged.filters.person} options={choices.people} onChange={paged.set("person")} />
          <Choice label="Ödeme Türü" all="Tümü" value={paged.filters.payment} options={choices.payments} onChange={paged.set("payment")} />
          <Search label="Adisyon ara" placeholder="Masa no, adisyon no, müşteri veya ürün ara..." value={paged.filters.search} onChange={paged.set("search")} />
          <button type="button" className="vp-button" onClick={paged.reset}>
            {" Filtreleri Temizle"}
          </button>
        </>
      }
    >
      {() => (
        <>
          <Cards
            items={[
              ["Toplam Adisyon", String(cards.count), "Seçilen aralık"],
              ["Toplam Ciro", liraOf(cards.total), "İptal ürünler ve indirimler hariç"],
              ["Ortalama Adisyon", liraOf(cards.average), "Adisyon başına"],
              ["Ortalama Masa Süresi", tableTimeText(cards.averageMinutes), "Kapanan adisyonlar"],
            ]}
          />
          <div className="vp-report-panel">
            <h3>Adisyon Geçmişi</h3>
            <Table
              label="Adisyon Geçmişi"
              rows={view.rows}
              rowKey={(r) => r.id}
              columns={[
                { head: "Adisyon No", cell: (r) => r.number },
                { head: "Masa", cell: (r) => r.table },
                { head: "Salon", cell: (r) => r.hall },
                { head: "Açılış", cell: (r) => shownDateTime(r.opened) },
                { head: "Kapanış", cell: (r) => shownDateTime(r.closed) },
                { head: "Müşteri", cell: (r) => r.customer },
                { head: "Kişi", cell: (r) => r.guests ?? "—" },
                { head: "Ürün", cell: (r) => r.products.filter((p) => !p.cancelled).reduce((s, p) => s + p.qty, 0) },
                { head: "Tutar", cell: (r) => liraOf(r.amount) },
                { head: "Ödeme", cell: (r) => r.payment },
                { head: "Masayı Açan", cell: (r) => r.openedBy },
                { head: "Masayı Kapatan", cell: (r) => r.closedBy || "—" },
                { head: "Durum", cell: () => "Kapandı" },
                {
                  head: "İşlemler",
                  cell: (r) => (
                    <button type="button" className="vp-button" onClick={() => setOpenId(r.id)}>
                      {" Detay"}
                    </button>
                  ),
                },
              ]}
            />
            <Pager view={view} sizes={[10, 20, 50]} size={paged.size} footer={`Toplam ${rows.length} adisyon listeleniyor`} onPage={paged.setPage} onSize={paged.setSize} />
          </div>
          {open ? <TicketDetail row={open} onClose={() => setOpenId(null)} /> : null}
        </>
      )}
    </ReportFrame>
  );
}
