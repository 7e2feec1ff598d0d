// "Masa Taşıma": moves the open table's whole ticket to an empty table of any zone.

import { useState } from "react";
import { Dialog } from "../../core/dialog/Dialog";
import type { Table, Zone } from "../layout";
import type { TicketMap } from "../ticket";
import { moveTicket, type MoveAnswer } from "../ticketOps";
import { useTableData } from "../useTableData";

const REFUSALS: Record<Exclude<MoveAnswer, "ok">, string> = {
  occupied: "Hedef masa dolu.",
  empty: "Bu masada taşınacak adisyon yok.",
  same: "Aynı masayı seçtiniz.",
};

/** The active tables of a zone, other than this one, that hold no ticket with lines. */
export function emptyTables(zone: Zone, tickets: TicketMap, tableId: string): Table[] {
  return zone.tables.filter((t) => t.active && t.id !== tableId && !(tickets[t.id]?.lines.length));
}

export interface MoveTicketDialogProps {
  restaurantId: string;
  tableId: string;
  label: string;
  onMoved(zone: Zone, table: Table): void;
  onClose(): void;
}

export function MoveTicketDialog({ restaurantId, tableId, label, onMoved, onClose }: MoveTicketDialogProps) {
  const { zones, tickets } = useTableData(restaurantId);
  const [zoneId, setZoneId] = useState(() => (zones.find((z) => emptyTables(z, tickets, tableId).length > 0) ?? zones[0])?.id);
  const [notice, setNotice] = useState("");
  const zone = zones.find((z) => z.id === zoneId);
  const free = zone ? emptyTables(zone, tickets, tableId) : [];

  const choose = (table: Table) => {
    const answer = moveTicket(restaurantId, tableId, table.id);
    if (answer === "ok") onMoved(zone!, table);
    else setNotice(REFUSALS[answer]);
  };

  return (
    <Dialog title="Masa Taşıma" onClose={onClose}>
      <button type="button" className="vp-oe-move-close" aria-label="Kapat" onClick={onClose}>
        ×
      </button>
      <p className="vp-dialog-text">{label} adisyonu seçilen boş masaya taşınır.</p>
      <div className="vp-oe-move">
        <section aria-label="Alanlar">
          <h4>Alanlar</h4>
          {zones.map((z) => (
            <button
              key={z.id}
              type="button"
              className={`vp-button${z.id === zoneId ? " vp-button-primary" : ""}`}
              aria-pressed={z.id === zoneId}
              onClick={() => {
                setZoneId(z.id);
                setNotice("");
              }}
            >
              {z.name}
            </button>
          ))}
        </section>
        <section aria-label="Boş masalar">
          <h4>Boş masalar</h4>
          {free.length === 0 ? <p className="vp-oe-muted">Bu alanda boş masa yok.</p> : null}
          {free.map((t) => (
            <button key={t.id} type="button" className="vp-button" onClick={() => choose(t)}>
              {t.name}
            </button>
          ))}
        </section>
      </div>
      {notice ? (
        <p className="vp-dialog-error" role="alert">
          {notice}
        </p>
      ) : null}
    </Dialog>
  );
}
