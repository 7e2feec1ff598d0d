// Bottom left of the home screens: the connection, the money operations and
// table changes still waiting to be sent, failed operations and server warnings.
import { useState, useSyncExternalStore } from "react";
import {
  clearOutboxAlerts,
  discardFailedEntry,
  outboxSummary,
  OUTBOX_KINDS,
  retryFailedEntry,
  subscribeOutbox,
  type OutboxEntry,
} from "../outbox";
import type { BusinessScope } from "../session";
import { shellSources } from "./sections";

export interface SyncStatusBadgeProps {
  /** The current scope; without one the badge is hidden. */
  scope: BusinessScope | null;
  online: boolean;
}

function localTime(iso: string): string {
  const date = new Date(iso);
  if (Number.isNaN(date.getTime())) return "";
  const two = (n: number) => String(n).padStart(2, "0");
  return `${two(date.getHours())}:${two(date.getMinutes())}`;
}

/** The button's text and colour, and whether the badge shows at all. */
export function badgeLook(online: boolean, waiting: number, failed: number, alerts: number, nearFull: boolean) {
  const visible = !online || waiting > 0 || failed > 0 || alerts > 0 || nearFull;
  const colour = failed > 0 ? "red" : online ? "blue" : "amber";
  const head = !online
    ? "Çevrimdışı"
    : failed > 0
      ? "Gönderilemeyen işlem var"
      : waiting > 0
        ? "Gönderiliyor"
        : "Uyarı var";
  return { visible, colour, label: waiting > 0 ? `${head} · ${waiting} bekleyen` : head };
}

export function SyncStatusBadge({ scope, online }: SyncStatusBadgeProps) {
  const summary = useSyncExternalStore(subscribeOutbox, () => outboxSummary(scope));
  const tables = shellSources.useTableChanges(scope?.restaurantId ?? null);
  const [open, setOpen] = useState(false);
  const waiting = summary.pending + tables;
  const look = badgeLook(online, waiting, summary.failed.length, summary.alerts.length, summary.nearFull);
  if (!scope || !look.visible) return null;

  const parts = [
    summary.pending > 0 ? `${summary.pending} ödeme/kasa işlemi` : null,
    tables > 0 ? `${tables} masa değişikliği` : null,
  ].filter(Boolean);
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
          {waiting > 0 ? <p>Bekleyen: {parts.join(", ")}</p> : null}
          {summary.nearFull ? <p>Cihaz hafızası dolmak üzere. Mümkünse internet bağlantısını kontrol edin.</p> : null}
          {summary.failed.length > 0 ? (
            <ul className="vp-sync-failed">
              {summary.failed.map((entry) => (
                <FailedRow key={entry.id} entry={entry} scope={scope} />
              ))}
            </ul>
          ) : null}
          {summary.alerts.length > 0 ? (
            <div className="vp-sync-alerts">
              <strong>Gönderilirken sunucu uyardı</strong>
              <ul>
                {summary.alerts.map((alert, i) => (
                  <li key={i}>{alert}</li>
                ))}
              </ul>
              <button type="button" className="vp-button" onClick={() => clearOutboxAlerts(scope)}>
                Tamam
              </button>
            </div>
          ) : null}
        </div>
      ) : null}
      <button
        type="button"
        className={`vp-sync-button vp-sync-${look.colour}`}
        aria-expanded={open}
        onClick={() => setOpen(!open)}
      >
        {look.label}
      </button>
    </div>
  );
}

function FailedRow({ entry, scope }: { entry: OutboxEntry; scope: BusinessScope }) {
  return (
    <li>
      <span>
        {OUTBOX_KINDS[entry.kind].label} · {localTime(entry.occurredAt)} {entry.error}
      </span>
      <button type="button" className="vp-button" onClick={() => retryFailedEntry(scope, entry.id)}>
        Yeniden dene
      </button>
      <button type="button" className="vp-button" onClick={() => discardFailedEntry(scope, entry.id)}>
        Sil
      </button>
    </li>
  );
}
