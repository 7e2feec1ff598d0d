// The main program's "Hızlı Satış" section: the quick sale on its own, behind
// the staff PIN, with the way back to the tiles. Leaving it drops held sales.

import type { SectionProps } from "../../core/shell/sections";
import { QuickSaleTab, useQuickSaleKeep } from "./QuickSaleTab";

export function QuickSaleSection({ restaurant, operator, onBack }: SectionProps) {
  const keep = useQuickSaleKeep();
  return (
    <div className="vp-qs-section">
      <header className="vp-oe-header">
        <button type="button" className="vp-button" onClick={onBack}>
          Ana Menü
        </button>
        <h1>Hızlı Satış</h1>
      </header>
      <QuickSaleTab restaurantId={restaurant.id} operatorName={operator?.name ?? ""} keep={keep} />
    </div>
  );
}
