// "Hesap Böl": chosen units of the selected table go to an empty table, which is
// then paid on its own.

import { useState } from "react";
import { Dialog } from "../../core/dialog/Dialog";
import type { Zone } from "../layout";
import type { TicketMap } from "../ticket";
import { splitTicket, type SplitAnswer } from "../ticketOps";
import { emptyTables } from "../orderEntry/MoveTicketDialog";
import type { OpenTable } from "./deskModel";

const REFUSALS: Record<Exclude<SplitAnswer, "ok">, string> = {
  none: "Ayrılacak ürün seçin.",
  occupied: "Hedef masa dolu.",
  empty: "Bu masada bölünecek adisyon yok.",
  same: "Aynı masayı seçtiniz.",
};

export interface SplitDialogProps {
  restaurantId: string;
  table: OpenTable;
  zones: readonly Zone[];
  tickets: TicketMap;
  onClose(): void;
}

export function SplitDialog({ restaurantId, table, zones, tickets, onClose }: SplitDialogProps) {
  const [parts, setParts] = useState<Record<string, number>>({});
  const [target, setTarget] = useState("");
  const [notice, setNotice] = useState("");
  const targets = zones.flatMap((zone) => emptyTables(zone, tickets, table.tableId).map((t) => ({ id: t.id, name: `${zone.name} / ${t.name}` })));

  const step = (lineId: string, max: number, by: number) =>
    setParts((current) => ({ ...current, [lineId]: Math.min(max, Math.max(0, (current[lineId] ?? 0) + by)) }));

  const split = () => {
    if (!target) return setNotice("Hedef masa seçin.");
    const answer = splitTicket(
      restaurantId,
      table.tableId,
      target,
      Object.entries(parts).map(([lineId, qty]) => ({ lineId, qty })),
    );
    if (answer === "ok") onClose();
    else setNotice(REFUSALS[answer]);
  };

  return (
    <Dialog title="Hesap Böl" onClose={onClose}>
      <ul className="vp-desk-lines">
        {table.ticket.lines.map((line) => (
          <li key={line.id} className="vp-desk-line">
            <strong>{line.name}</strong>
            <div className="vp-desk-qty">
              <button type="button" className="vp-button" aria-label={`${line.name} bir az`} onClick={() => step(line.id, line.qty, -1)}>
                −
              </button>
              <span>
                {parts[line.id] ?? 0} / {line.qty}
              </span>
              <button type="button" className="vp-button" aria-label={`${line.name} bir fazla`} onClick={() => step(line.id, line.qty, 1)}>
                +
              </button>
            </div>
          </li>
        ))}
      </ul>
      <label className="vp-desk-form">
        Hedef masa
        <select value={target} onChange={(e) => setTarget(e.target.value)}>
          <option value="">Seçin</option>
          {targets.map((t) => (
            <option key={t.id} value={t.id}>
              {t.name}
            </option>
          ))}
        </select>
      </label>
      {notice ? (
        <p className="vp-desk-notice" role="alert">
          {notice}
        </p>
      ) : null}
      <div className="vp-dialog-actions">
        <button type="button" className="vp-button" onClick={onClose}>
          Vazgeç
        </button>
        <button type="button" className="vp-button vp-button-primary" onClick={split}>
          Böl
        </button>
      </div>
    </Dialog>
  );
}
