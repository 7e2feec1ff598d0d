// "Raporlar": the report menu and the open report. Opening the section starts
// today's overview figures and delivery orders at once, so the first report opens
// from the cache.
import { useEffect, useMemo, useState, type ComponentType } from "react";
import type { SectionProps } from "../core/shell/sections";
import { CourierReport } from "./CourierReport";
import { DeliveryHistoryReport, DeliveryReport } from "./DeliveryReport";
import { ReportEnvContext, type ReportEnv } from "./frame";
import { OverviewReport } from "./OverviewReport";
import { PaymentReport, StaffReport } from "./PaymentReport";
import { CategoryReport, ProductReport } from "./ProductReport";
import { prefetchToday } from "./reportData";
import { SalesReport } from "./SalesReport";
import { StockReport } from "./StockReport";
import { TicketReport } from "./TicketReport";
import { TurnoverReport } from "./TurnoverReport";
import "./reports.css";

export const REPORTS: ReadonlyArray<[string, string, ComponentType]> = [
  ["genel", "Genel Rapor", OverviewReport],
  ["ciro", "Günlük Ciro Raporu", TurnoverReport],
  ["satis", "Satış Raporu", SalesReport],
  ["urun", "Ürün Raporu", ProductReport],
  ["kategori", "Kategori Raporu", CategoryReport],
  ["odeme", "Ödeme Raporu", PaymentReport],
  ["personel", "Personel Raporu", StaffReport],
  ["paket", "Paket Servis Raporu", DeliveryReport],
  ["gecmis", "Paket Sipariş Geçmişi", DeliveryHistoryReport],
  ["masa", "Masa Adisyon Raporu", TicketReport],
  ["stok", "Stok Raporu", StockReport],
  ["kurye", "Kurye Raporu", CourierReport],
];

export function ReportsSection({ restaurant, branchName, onBack }: SectionProps) {
  const [key, setKey] = useState("genel");
  useEffect(() => prefetchToday(restaurant.id), [restaurant.id]);
  const env = useMemo<ReportEnv>(
    () => ({ restaurantId: restaurant.id, branches: restaurant.branches, branchName, open: setKey }),
    [restaurant.id, restaurant.branches, branchName],
  );
  const [, , Report] = REPORTS.find(([k]) => k === key) ?? REPORTS[0];

  return (
    <ReportEnvContext.Provider value={env}>
      <div className="vp-reports">
        <nav className="vp-reports-menu" aria-label="Raporlar">
          <button type="button" className="vp-reports-link" onClick={onBack}>
            ← Ana Menü
          </button>
          {REPORTS.map(([k, label]) => (
            <button key={k} type="button" className="vp-reports-link" aria-current={k === key ? "page" : undefined} onClick={() => setKey(k)}>
              {label}
            </button>
          ))}
        </nav>
        <main className="vp-reports-main">
          <Report key={key} />
        </main>
      </div>
    </ReportEnvContext.Provider>
  );
}
