// "Masa Takibi": the tables of every zone with their state, behind the staff PIN of the shell.

import { useEffect, useState } from "react";
import { Dialog } from "../../core/dialog/Dialog";
import { formatLira } from "../../core/money";
import type { SectionProps } from "../../core/shell/sections";
import type { StaffOperator } from "../../core/staffPin";
import { tableLabel } from "../layout";
import { TableScreen } from "../tableScreen";
import { elapsedText } from "../orderEntry/elapsed";
import { useTableData } from "../useTableData";
import {
  ALL_ZONES,
  cardTotal,
  emptyText,
  itemCount,
  mapCards,
  type TableCard,
  type ZoneFilter,
} from "./mapModel";
import { usePendingQrRequests, type QrRequest } from "./qrRequests";
import "./tableMap.css";

const ELAPSED_REFRESH_MS = 15_000;

/** The clock of the elapsed times, moved on every 15 seconds. */
function useNow(): number {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    const timer = setInterval(() => setNow(Date.now()), ELAPSED_REFRESH_MS);
    return () => clearInterval(timer);
  }, []);
  return now;
}

export function TableMapScreen({ restaurant, operator, onBack, onLock, embedded }: SectionProps) {
  const restaurantId = restaurant.id;
  const { zones, tickets, reload } = useTableData(restaurantId);
  const requests = usePendingQrRequests(restaurantId);
  const [filter, setFilter] = useState<ZoneFilter>(ALL_ZONES);
  const [requestsOf, setRequestsOf] = useState<TableCard | null>(null);
  const [opened, setOpened] = useState<TableCard | null>(null);
  const now = useNow();

  if (!operator) return null;
  // A zone deleted meanwhile falls back to all zones.
  const chosen = filter === ALL_ZONES || zones.some((z) => z.id === filter) ? filter : ALL_ZONES;

  if (opened) {
    return (
      <TableScreen
        restaurantId={restaurantId}
        zone={opened.zone}
        table={opened.table}
        label={tableLabel(opened.zone.name, opened.table.name)}
        operator={operator}
        onClose={() => {
          setOpened(null);
          reload();
        }}
      />
    );
  }

  const cards = mapCards(zones, tickets, requests, chosen);
  const empty = emptyText(zones, chosen);
  const tap = (card: TableCard) => {
    if (!card.table.active) return;
    if (card.requests.length > 0) setRequestsOf(card);
    else setOpened(card);
  };
  // The dialog follows the requests as they are decided elsewhere.
  const dialogRequests = requestsOf ? requests.filter((r) => r.tableId === requestsOf.table.id) : [];

  return (
    <div className="vp-map">
      <header className="vp-map-bar">
        <button type="button" className="vp-button" onClick={onBack}>
          {embedded ? "Çıkış" : "← Ana Menü"}
        </button>
        <div className="vp-map-zones" role="group" aria-label="Alanlar">
          <button type="button" className="vp-button" aria-pressed={chosen === ALL_ZONES} onClick={() => setFilter(ALL_ZONES)}>
            Tüm Alanlar
          </button>
          {zones.map((zone) => (
            <button key={zone.id} type="button" className="vp-button" aria-pressed={chosen === zone.id} onClick={() => setFilter(zone.id)}>
              {zone.name}
            </button>
          ))}
        </div>
        <OperatorChip operator={operator} />
        <button type="button" className="vp-button vp-button-danger" onClick={onLock}>
          Kapat
        </button>
      </header>
      {empty ? (
        <p className="vp-map-empty">{empty}</p>
      ) : (
        <ul className="vp-map-cards">
          {cards.map((card) => (
            <li key={card.table.id}>
              <TableCardView card={card} now={now} onTap={() => tap(card)} />
            </li>
          ))}
        </ul>
      )}
      {requestsOf ? (
        <RequestsDialog
          title={requestsOf.table.name}
          requests={dialogRequests}
          onOpen={() => {
            setRequestsOf(null);
            setOpened(requestsOf);
          }}
          onClose={() => setRequestsOf(null)}
        />
      ) : null}
    </div>
  );
}

function OperatorChip({ operator }: { operator: StaffOperator }) {
  return (
    <span className="vp-map-operator">
      {operator.roleName} · {operator.name}
    </span>
  );
}

function TableCardView({ card, now, onTap }: { card: TableCard; now: number; onTap(): void }) {
  const { table, ticket, state, requests, badges } = card;
  let body: React.ReactNode;
  if (table.active && ticket) {
    body = (
      <>
        <span>{itemCount(ticket)} Ürün</span>
        <span>{elapsedText(ticket.openedAt, now)}</span>
        <strong className="vp-map-total">{formatLira(cardTotal(ticket))}</strong>
      </>
    );
  } else {
    const hint = !table.active ? "Sipariş alınamaz" : requests.length > 0 ? "İstekleri görmek için dokunun" : "Sipariş almak için dokunun";
    body = <span className="vp-map-hint">{hint}</span>;
  }
  return (
    <button type="button" className={`vp-map-card vp-map-card-${stateClass(state)}`} disabled={!table.active} onClick={onTap}>
      <span className="vp-map-card-top">
        <span className="vp-map-name">{table.name}</span>
        <span className="vp-map-pill">{state}</span>
      </span>
      {badges.length > 0 ? (
        <span className="vp-map-badges">
          {badges.map((badge) => (
            <span key={badge} className="vp-map-badge">
              {badge}
            </span>
          ))}
        </span>
      ) : null}
      <span className="vp-map-card-body">{body}</span>
    </button>
  );
}

function stateClass(state: TableCard["state"]): string {
  return state === "Dolu" ? "busy" : state === "Boş" ? "free" : "off";
}

interface RequestsDialogProps {
  title: string;
  requests: QrRequest[];
  onOpen(): void;
  onClose(): void;
}

function RequestsDialog({ title, requests, onOpen, onClose }: RequestsDialogProps) {
  return (
    <Dialog title={title} onClose={onClose}>
      {requests.length === 0 ? (
        <p className="vp-dialog-text">Bu masanın bekleyen isteği kalmadı.</p>
      ) : (
        <ul className="vp-map-requests">
          {requests.map((r) => (
            <li key={r.id}>
              <strong>{r.kind === "order" ? "Sipariş" : r.reason === "bill" ? "Hesap istendi" : "Garson çağrısı"}</strong>
              {r.guestName ? ` · ${r.guestName}` : ""}
            </li>
          ))}
        </ul>
      )}
      <div className="vp-dialog-actions">
        <button type="button" className="vp-button" onClick={onClose}>
          Kapat
        </button>
        <button type="button" className="vp-button vp-button-primary" onClick={onOpen}>
          Siparişe git
        </button>
      </div>
    </Dialog>
  );
}
