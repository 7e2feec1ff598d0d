// "Kurye Raporu": the screen, filters, cards and export, over the couriers a
// source provides (none yet).
import { useState } from "react";
import { Cards, Choice, ExportButton, Search, Table, Tabs, usePagedFilters, useReportEnv } from "./frame";
import { pageOf } from "./pager";
import { Pager } from "./Pager";
import { PeriodFilter } from "./PeriodFilter";
import { presetPeriod, type ReportPeriod } from "./period";
import { COURIER_CSV_NAME, COURIER_STATUSES, courierCards, courierCsv, listCouriers, successRate, type CourierRow } from "./couriers";
import { searchText } from "./figures";

const SOURCE: readonly CourierRow[] = [];

export function CourierReport() {
  const { branches } = useReportEnv();
  const [period, setPeriod] = useState<ReportPeriod>(() => presetPeriod("month"));
  const [tab, setTab] = useState<"couriers" | "delivery" | "companies">("couriers");
  const paged = usePagedFilters({ branch: "", company: "", status: "", search: "" }, 10);
  const rows = listCouriers(SOURCE, { ...paged.filters, search: searchText(paged.filters.search) });
  const cards = courierCards(rows);
  const view = pageOf(rows, paged.page, paged.size);

  return (
    <section className="vp-report" aria-label="Kurye Raporu">
      <div className="vp-report-head">
        <h2>Kurye Raporu</h2>
        <div className="vp-report-tools">
          <ExportButton fileName={COURIER_CSV_NAME} content={() => courierCsv(rows)} />
        </div>
      </div>
      <div className="vp-report-filters">
        <PeriodFilter value={period} onChange={setPeriod} />
        <Choice label="Şube" all="Tüm Şubeler" value={paged.filters.branch} options={branches.map((b) => b.name)} onChange={paged.set("branch")} />
        <Choice label="Kurye firması" all="Tüm Kurye Firmaları" value={paged.filters.company} options={[]} onChange={paged.set("company")} />
        <Choice label="Kurye durumu" all="Tüm Durumlar" value={paged.filters.status} options={COURIER_STATUSES} onChange={paged.set("status")} />
        <Search label="Kurye ara" placeholder="Kurye adı, telefon veya plaka ara..." value={paged.filters.search} onChange={paged.set("search")} />
        <button type="button" className="vp-button" onClick={paged.reset}>
          Filtreleri Temizle
        </button>
      </div>
      <Cards
        items={[
          ["Atanan Sipariş", String(cards.assigned), "Kuryelere atanan toplam"],
          ["Teslim Edilen", String(cards.delivered), "Başarıyla tamamlanan"],
          ["İptal Edilen", String(cards.cancelled), "İptal edilen teslimatlar"],
          ["Ort. Teslim Süresi", `${Math.round(cards.averageMinutes)} dk`, "Teslim edilen siparişlerde"],
        ]}
      />
      <Tabs<"couriers" | "delivery" | "companies">
        label="Kurye sekmeleri"
        value={tab}
        tabs={[
          ["couriers", "Kuryeler"],
          ["delivery", "Teslimat Analizi"],
          ["companies", "Kurye Firmaları"],
        ]}
        onChange={setTab}
      />
      <div className="vp-report-panel">
        {rows.length === 0 ? (
          <p className="vp-report-muted">Bu aralık için kurye kaydı yok.</p>
        ) : (
          <Table
            label="Kuryeler"
            rows={view.rows}
            rowKey={(r) => r.name}
            columns={[
              { head: "Kurye", cell: (r) => r.name },
              { head: "Durum", cell: (r) => r.status },
              { head: "Atanan", cell: (r) => r.assigned },
              { head: "Teslim", cell: (r) => r.delivered },
              { head: "İptal", cell: (r) => r.cancelled },
              { head: "Başarı", cell: (r) => `%${successRate(r).toFixed(1).replace(".", ",")}` },
            ]}
          />
        )}
        <Pager view={view} sizes={[5, 10, 20]} size={paged.size} sizeLabel="Sayfa başına kurye" footer={`Toplam ${rows.length} kurye gösteriliyor`} onPage={paged.setPage} onSize={paged.setSize} />
      </div>
    </section>
  );
}
