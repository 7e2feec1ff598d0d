// "Kasa Yönetimi" (the cash screen with its tabs) and "Masa Hesapları" (its table
// tab alone), both behind the staff PIN lock; the unlocking staff member takes the payments.

import { useState } from "react";
import type { SectionProps } from "../../core/shell/sections";
import { QuickSaleTab, useQuickSaleKeep } from "../quickSale/QuickSaleTab";
import { TableDesk } from "./TableDesk";

const TABS = ["Masa Hesapları", "Hızlı Satış", "Paket Servis"] as const;
type Tab = (typeof TABS)[number];

function Placeholder() {
  return <p className="vp-desk-empty">Bu bölüm henüz hazır değil.</p>;
}

export function CashDeskScreen({ restaurant, operator, onBack }: SectionProps) {
  const [tab, setTab] = useState<Tab>("Masa Hesapları");
  // The quick sale's cart and held sales outlive a switch of tabs.
  const quickKeep = useQuickSaleKeep();
  const operatorName = operator?.name ?? "";
  return (
    <div className="vp-desk-screen">
      <header className="vp-desk-bar">
        <button type="button" className="vp-button" onClick={onBack}>
          ← Ana Menü
        </button>
        <div role="tablist" aria-label="Kasa Yönetimi" className="vp-desk-tabs">
          {TABS.map((name) => (
            <button
              key={name}
              type="button"
              role="tab"
              aria-selected={tab === name}
              className={`vp-button${tab === name ? " vp-button-primary" : ""}`}
              onClick={() => setTab(name)}
            >
              {name}
            </button>
          ))}
        </div>
      </header>
      {tab === "Masa Hesapları" ? <TableDesk restaurantId={restaurant.id} operatorName={operatorName} /> : null}
      {tab === "Hızlı Satış" ? <QuickSaleTab restaurantId={restaurant.id} operatorName={operatorName} keep={quickKeep} /> : null}
      {tab === "Paket Servis" ? <Placeholder /> : null}
    </div>
  );
}

export function TableAccountsScreen({ restaurant, operator, onBack }: SectionProps) {
  return (
    <div className="vp-desk-screen">
      <TableDesk
        restaurantId={restaurant.id}
        operatorName={operator?.name ?? ""}
        zoneBarEnd={
          <button type="button" className="vp-button vp-desk-home" onClick={onBack}>
            Ana Menü
          </button>
        }
      />
    </div>
  );
}
