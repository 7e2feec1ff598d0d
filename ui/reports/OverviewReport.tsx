// "Genel Rapor".
import { useMemo, useState } from "react";
import { HourlyLineChart, RingChart } from "./charts";
import { Cards, Choice, Empty, lira, ReportFrame, Tabs, useReportEnv, useSummarySource } from "./frame";
import { chartHours, percentText, ratio } from "./figures";
import { classSlices, OVERVIEW_CLASSES, type OverviewClass, type Ranked } from "./overview";
import { PeriodFilter } from "./PeriodFilter";
import { overviewOfSummary } from "./summary";

function TopFive({ title, heads, rows, onAll }: { title: string; heads: [string, string, string, string]; rows: Ranked[]; onAll(): void }) {
  return (
    <div className="vp-report-panel">
      <div className="vp-report-head">
        <h3>{title}</h3>
        <button type="button" className="vp-button" onClick={onAll}>
          Tümünü Gör
        </button>
      </div>
      {rows.length === 0 ? (
        <Empty text="Seçili aralıkta kayıt yok." />
      ) : (
        <table className="vp-report-table" aria-label={title}>
          <thead>
            <tr>
              {heads.map((h) => (
                <th key={h}>{h}</th>
              ))}
            </tr>
          </thead>
          <tbody>
            {rows.slice(0, 5).map((r, i) => (
              <tr key={r.name}>
                <td>{i + 1}</td>
                <td>{r.name}</td>
                <td>{r.qty}</td>
                <td>{lira(r.amountMinor)}</td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
    </div>
  );
}

export function OverviewReport() {
  const { branches, open } = useReportEnv();
  const { state, period, setPeriod, reload } = useSummarySource();
  const [branch, setBranch] = useState("");
  const [payClass, setPayClass] = useState<OverviewClass | "">("");
  const [measure, setMeasure] = useState<"amount" | "count">("amount");
  const overview = useMemo(
    () => (state.data ? overviewOfSummary(state.data, { branch, payClass }, branches) : null),
    [state.data, branch, payClass, branches],
  );

  return (
    <ReportFrame
      title="Genel Rapor"
      loadingTitle="Genel rapor hazırlanıyor"
      state={state}
      onReload={reload}
      filters={
        <>
          <PeriodFilter value={period} onChange={setPeriod} />
          <Choice label="Şube seç" all="Tüm Şubeler" value={branch} options={branches.map((b) => b.name)} onChange={setBranch} />
          <Choice label="Ödeme türü" all="Tüm Ödeme Türleri" value={payClass} options={OVERVIEW_CLASSES} onChange={(v) => setPayClass(v as OverviewClass | "")} />
        </>
      }
    >
      {() => {
        if (!overview) return null;
        const slices = classSlices(overview.byClass);
        const hours = chartHours((h) => overview.hours[h].count > 0).map((h) => ({
          hour: h,
          value: measure === "amount" ? overview.hours[h].amountMinor / 100 : overview.hours[h].count,
        }));
        return (
          <>
            <Cards
              items={[
                ["Toplam Satış", lira(overview.totalMinor), "İndirim düşülmüş, iadeler hariç"],
                ["Toplam İşlem", String(overview.count), "Masa, hızlı satış ve paket"],
                ["Ortalama Hesap", lira(ratio(overview.totalMinor, overview.count)), "İşlem başına"],
                ["Toplam Ürün", String(overview.items), "Satılan ürün adedi"],
              ]}
            />
            <div className="vp-report-grid">
              <div className="vp-report-panel">
                <div className="vp-report-head">
                  <h3>Saatlik Satış Grafiği</h3>
                  <Tabs<"amount" | "count">
                    label="Grafik türü"
                    value={measure}
                    tabs={
                      [
                        ["amount", "Satış Tutarı"],
                        ["count", "Sipariş Adedi"],
                      ] as const
                    }
                    onChange={setMeasure}
                  />
                </div>
                <HourlyLineChart points={hours} format={(v) => (measure === "amount" ? lira(Math.round(v * 100)) : `${v} işlem`)} />
              </div>
              <div className="vp-report-panel">
                <h3>Ödeme Türlerine Göre Satış</h3>
                {slices.length === 0 ? (
                  <Empty text="Seçili aralıkta ödeme kaydı yok." />
                ) : (
                  <>
                    <RingChart
                      slices={slices.map((s) => ({ label: s.label, value: Math.max(0, s.amountMinor) / 100 }))}
                      center={lira(overview.totalMinor)}
                      centerLabel="Toplam Satış"
                    />
                    <ul aria-label="Ödeme türleri">
                      {slices.map((s) => (
                        <li key={s.cls}>
                          {s.label}: {lira(s.amountMinor)} (%{percentText(s.share, 1)})
                        </li>
                      ))}
                    </ul>
                  </>
                )}
              </div>
            </div>
            <div className="vp-report-grid">
              <TopFive title="En Çok Satan Ürünler" heads={["#", "Ürün Adı", "Adet", "Tutar"]} rows={overview.products} onAll={() => open("urun")} />
              <TopFive title="Satışlara Göre Kategoriler" heads={["#", "Kategori", "Adet", "Tutar"]} rows={overview.categories} onAll={() => open("kategori")} />
              <TopFive title="Satışlara Göre Masalar" heads={["#", "Masa", "Adisyon", "Tutar"]} rows={overview.tables} onAll={() => open("masa")} />
            </div>
          </>
        );
      }}
    </ReportFrame>
  );
}
