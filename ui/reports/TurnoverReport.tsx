// "Günlük Ciro Raporu".
import { useMemo, useState } from "react";
import { localDate } from "./period";
import { Cards, Choice, ExportButton, lira, ReportFrame, Search, Table, Tabs, usePagedFilters, useReportEnv, useSalesSource } from "./frame";
import { hourLabel, percentText, ratio, searchText } from "./figures";
import { PeriodFilter } from "./PeriodFilter";
import { hourlyBreakdown, listTurnover, turnoverChoices, turnoverCsv, turnoverCsvName, turnoverFigures, turnoverRow } from "./turnover";

function Groups({ title, rows, count = "İşlem" }: { title: string; rows: Array<{ label: string; amountMinor: number; count: number }>; count?: string }) {
  return (
    <div className="vp-report-panel">
      <h3>{title}</h3>
      <Table
        label={title}
        rows={rows}
        rowKey={(r) => r.label}
        columns={[
          { head: "Ad", cell: (r) => r.label },
          { head: count, cell: (r) => r.count },
          { head: "Tutar", cell: (r) => lira(r.amountMinor) },
        ]}
      />
    </div>
  );
}

export function TurnoverReport() {
  const { branches } = useReportEnv();
  const { state, period, setPeriod, reload } = useSalesSource();
  const { filters, set, reset } = usePagedFilters({ branch: "", hall: "", payment: "", channel: "", staff: "", search: "" }, 0);
  const [byAmount, setByAmount] = useState<"hour" | "amount">("hour");
  const all = useMemo(() => (state.data ?? []).map((s) => turnoverRow(s, branches)), [state.data, branches]);
  const rows = useMemo(() => listTurnover(all, { ...filters, period, search: searchText(filters.search) }), [all, filters, period]);
  const choices = turnoverChoices(all);

  return (
    <ReportFrame
      title="Günlük Ciro Raporu"
      loadingTitle="Ciro raporu hazırlanıyor"
      state={state}
      onReload={reload}
      actions={<ExportButton fileName={turnoverCsvName(localDate(new Date()))} content={() => turnoverCsv(rows)} />}
      filters={
        <>
          <PeriodFilter value={period} onChange={setPeriod} />
          <Choice label="Şube" all="Tümü" value={filters.branch} options={choices.branches} onChange={set("branch")} />
          <Choice label="Salon" all="Tümü" value={filters.hall} options={choices.halls} onChange={set("hall")} />
          <Choice label="Ödeme Türü" all="Tümü" value={filters.payment} options={choices.payments} onChange={set("payment")} />
          <Choice label="Satış Kanalı" all="Tümü" value={filters.channel} options={choices.channels} onChange={set("channel")} />
          <Choice label="Personel" all="Tümü" value={filters.staff} options={choices.staff} onChange={set("staff")} />
          <Search label="Ciro ara" placeholder="İşlem no, ürün veya personel ara..." value={filters.search} onChange={set("search")} />
          <button type="button" className="vp-button" onClick={reset}>
            Temizle
          </button>
        </>
      }
    >
      {() => {
        const f = turnoverFigures(rows);
        const breakdown = hourlyBreakdown(rows, byAmount === "amount");
        return (
          <>
            <Cards
              items={[
                ["Brüt Satış", lira(f.grossMinor), "İndirim ve iade öncesi"],
                ["Toplam İndirim", lira(f.discountMinor), "Satışlardan düşülür"],
                ["İade Tutarı", lira(f.refundMinor), "İadeler toplamı"],
                ["Net Ciro", lira(f.netMinor), "Brüt − indirim − iade"],
                ["Toplam İşlem", String(f.count)],
              ]}
            />
            <div className="vp-report-grid">
              <Groups title="Saatlik Net Ciro" rows={f.hours.map((h) => ({ label: hourLabel(h.hour), amountMinor: h.amountMinor, count: h.count }))} />
              <Groups title="Ödeme Türlerine Göre Ciro" rows={f.payments} />
              <Groups title="Satış Kanallarına Göre Ciro" rows={f.channels} />
              <Groups title="Personel Bazlı Ciro" rows={f.staff} />
              <Groups title="Kategori Bazlı Ciro" rows={f.categories} count="Adet" />
              <Groups title="En Çok Ciro Yapan Ürünler" rows={f.products} count="Adet" />
            </div>
            <div className="vp-report-panel">
              <div className="vp-report-head">
                <h3>Saatlik Ciro Dökümü</h3>
                <Tabs<"hour" | "amount">
                  label="Sıralama"
                  value={byAmount}
                  tabs={[
                    ["hour", "Saate göre"],
                    ["amount", "Ciroya göre"],
                  ]}
                  onChange={setByAmount}
                />
              </div>
              <Table
                label="Saatlik Ciro Dökümü"
                rows={breakdown}
                rowKey={(r) => r.range}
                columns={[
                  { head: "Saat Aralığı", cell: (r) => r.range },
                  { head: "İşlem Sayısı", cell: (r) => r.count },
                  { head: "Net Ciro", cell: (r) => lira(r.amountMinor) },
                  { head: "Ortalama İşlem", cell: (r) => lira(r.averageMinor) },
                  { head: "Toplam Ciro Payı", cell: (r) => `%${r.share}` },
                ]}
                footer={
                  <tr>
                    <th>TOPLAM</th>
                    <td>{f.count}</td>
                    <td>{lira(f.netMinor)}</td>
                    <td>{lira(ratio(f.netMinor, f.count))}</td>
                    <td>%{percentText(f.netMinor, f.netMinor)}</td>
                  </tr>
                }
              />
            </div>
          </>
        );
      }}
    </ReportFrame>
  );
}
