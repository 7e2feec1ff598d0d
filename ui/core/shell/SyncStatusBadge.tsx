// Bottom left of the home screens: the connection and what still waits to be sent.
// Today that is the table store's unsent changes; the money outbox adds its own counts here.

import { useState } from "react";
import { pendingTablesText, useTablePendingCount } from "../../tables/useTableSync";

export interface SyncStatusBadgeProps {
  /** The selected restaurant; without one the badge is hidden. */
  restaurantId: string | null;
  online: boolean;
}

export function SyncStatusBadge({ restaurantId, online }: SyncStatusBadgeProps) {
  const tables = useTablePendingCount(restaurantId);
  const [open, setOpen] = useState(false);
  const waiting = tables.count;
  if (!restaurantId || (online && waiting === 0)) return null;

  const label = `${online ? "Gönderiliyor" : "Çevrimdışı"}${waiting > 0 ? ` · ${waiting} bekleyen` : ""}`;
  const tablesText = pendingTablesText(tables);
  return (
    <div className="vp-sync-badge">
      {open ? (
        <div className="vp-sync-panel" role="region" aria-label="Bağlantı ve bekleyen işlemler">
          <strong>{online ? "Bağlantı var" : "İnternet yok"}</strong>
          <p>
            {!online
              ? "Satışlar ve kasa işlemleri bu cihazda saklanıyor; internet gelince otomatik gönderilir. Paket servis, raporlar ve stok ekranı internet ister."
              : waiting > 0
                ? "Bekleyen işlemler sırayla sunucuya gönderiliyor."
                : "Bekleyen işlem yok."}
          </p>
          {tablesText ? <p>Bekleyen: {tablesText}</p> : null}
        </div>
      ) : null}
      <button
        type="button"
        className={`vp-sync-button ${online ? "vp-sync-online" : "vp-sync-offline"}`}
        aria-expanded={open}
        onClick={() => setOpen(!open)}
      >
        {label}
      </button>
    </div>
  );
}
