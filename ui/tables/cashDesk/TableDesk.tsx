// The cash desk's table tab: the open tables per zone on the left, the selected
// table's ticket, its payment method and "Ödeme Al" on the right.

import { useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { useCatalog } from "../../catalog/useCatalog";
import { ConfirmDialog } from "../../core/dialog/Dialog";
import { formatLira } from "../../core/money";
import { enabledMethods, MIXED_METHOD_ID } from "../paymentMethods";
import { ticketTotals } from "../ticket";
import { deleteLine, lowerLine, raiseLine, removeQuestion } from "../ticketOps";
import { useTableData } from "../useTableData";
import { lineDetails } from "../orderEntry/orderLines";
import { BILL_SENT_TEXT, GUEST_CHECK_FAILED_TEXT, guestChecksEnabled, printBill, sendGuestCheck } from "./deskCalls";
import { clockText, durationText, methodInUse, NO_OPEN_TEXT, openGroups, tableMethods, type OpenTable } from "./deskModel";
import { DetailsDialog } from "./DetailsDialog";
import { payTable } from "./payTable";
import { SplitDialog } from "./SplitDialog";
import "./desk.css";

const REREAD_MS = 15_000;
const DONE_MS = 1_400;
const BILL_NOTICE_MS = 3_500;
const ALL = "*";

export interface TableDeskProps {
  restaurantId: string;
  operatorName: string;
  /** Shown at the end of the zone bar ("Ana Menü" when the tab stands alone). */
  zoneBarEnd?: ReactNode;
}

function pill(table: OpenTable): string {
  return table.ticket.billRequested ? "Hesap istendi" : "Dolu";
}

export function TableDesk({ restaurantId, operatorName, zoneBarEnd }: TableDeskProps) {
  const { zones, tickets, reload } = useTableData(restaurantId);
  const catalog = useCatalog(restaurantId);
  const [now, setNow] = useState(() => Date.now());
  const [zoneFilter, setZoneFilter] = useState(ALL);
  const [folded, setFolded] = useState<ReadonlySet<string>>(new Set());
  const [selectedId, setSelectedId] = useState<string | null>(null);
  const [method, setMethod] = useState(4);
  const [cashText, setCashText] = useState("");
  const [busy, setBusy] = useState(false);
  // Set at the press itself: a second press in the same moment sees it before the screen redraws.
  const running = useRef(false);
  const [notice, setNotice] = useState("");
  const [done, setDone] = useState("");
  const [sendChecks, setSendChecks] = useState(false);
  const [dialog, setDialog] = useState<"details" | "split" | null>(null);
  const [asking, setAsking] = useState<{ lineId: string; name: string; text: string } | null>(null);

  useEffect(() => {
    const timer = setInterval(() => {
      reload();
      setNow(Date.now());
    }, REREAD_MS);
    return () => clearInterval(timer);
  }, [restaurantId]);

  useEffect(() => {
    let cancelled = false;
    void guestChecksEnabled().then((on) => {
      if (!cancelled) setSendChecks(on);
    });
    return () => {
      cancelled = true;
    };
  }, [restaurantId]);

  useEffect(() => {
    if (!done) return;
    const timer = setTimeout(() => setDone(""), DONE_MS);
    return () => clearTimeout(timer);
  }, [done]);

  useEffect(() => {
    if (notice !== BILL_SENT_TEXT) return;
    const timer = setTimeout(() => setNotice(""), BILL_NOTICE_MS);
    return () => clearTimeout(timer);
  }, [notice]);

  const groups = useMemo(() => openGroups(zones, tickets), [zones, tickets]);
  const all = groups.flatMap((g) => g.tables);
  const selected = all.find((t) => t.tableId === selectedId) ?? all[0] ?? null;
  const shown = zoneFilter === ALL ? groups : groups.filter((g) => g.zoneId === zoneFilter);
  const offered = tableMethods(enabledMethods(restaurantId, "table"));
  const methodId = methodInUse(method, offered);

  const pay = async () => {
    if (running.current || !selected) return;
    running.current = true;
    setBusy(true);
    setNotice("");
    try {
      await takePayment(selected);
    } finally {
      running.current = false;
      setBusy(false);
    }
  };

  const takePayment = async (table: OpenTable) => {
    const result = await payTable({
      restaurantId,
      tableId: table.tableId,
      zones,
      categories: catalog,
      methodId,
      cashText: methodId === MIXED_METHOD_ID ? cashText : "",
      operatorName,
    });
    if (result.status === "paid") {
      setCashText("");
      if (!result.queued && sendChecks && result.body.guestCheck && !(await sendGuestCheck(result.requestId))) {
        setNotice(GUEST_CHECK_FAILED_TEXT);
      }
      setDone(result.queued ? "Ödeme alındı · internet gelince gönderilecek" : "Ödeme alındı");
    } else if (result.status !== "ignored") setNotice(result.message);
  };

  const bill = async () => {
    if (!selected) return;
    if (await printBill(restaurantId, selected)) setNotice(BILL_SENT_TEXT);
  };

  const minus = (lineId: string, name: string, qty: number) => {
    if (!selected) return;
    if (qty > 1) lowerLine(restaurantId, selected.tableId, lineId, operatorName);
    else ask(lineId, name, qty);
  };

  const ask = (lineId: string, name: string, qty: number) => {
    const line = selected?.ticket.lines.find((l) => l.id === lineId);
    if (line) setAsking({ lineId, name, text: removeQuestion({ ...line, qty }) });
  };

  const toggleFold = (zoneId: string) =>
    setFolded((current) => {
      const next = new Set(current);
      if (!next.delete(zoneId)) next.add(zoneId);
      return next;
    });

  return (
    <div className="vp-desk">
      <section className="vp-desk-list" aria-label="Açık masalar">
        <div className="vp-desk-zones" role="tablist">
          {[{ zoneId: ALL, zoneName: "Tümü" }, ...groups].map((g) => (
            <button
              key={g.zoneId}
              type="button"
              role="tab"
              aria-selected={zoneFilter === g.zoneId}
              className={`vp-button${zoneFilter === g.zoneId ? " vp-button-primary" : ""}`}
              onClick={() => setZoneFilter(g.zoneId)}
            >
              {g.zoneName}
            </button>
          ))}
          {zoneBarEnd}
        </div>
        {all.length === 0 ? <p className="vp-desk-empty">{NO_OPEN_TEXT}</p> : null}
        {shown.map((group) => (
          <div key={group.zoneId} className="vp-desk-group">
            <button type="button" className="vp-desk-group-title" aria-expanded={!folded.has(group.zoneId)} onClick={() => toggleFold(group.zoneId)}>
              {group.zoneName}
            </button>
            {folded.has(group.zoneId) ? null : (
              <div className="vp-desk-cards">
                {group.tables.map((table) => (
                  <button
                    key={table.tableId}
                    type="button"
                    className={`vp-desk-card${table.tableId === selected?.tableId ? " vp-desk-card-on" : ""}`}
                    aria-pressed={table.tableId === selected?.tableId}
                    onClick={() => setSelectedId(table.tableId)}
                  >
                    <strong>{table.name}</strong>
                    <span className="vp-desk-pill">{pill(table)}</span>
                    <span className="vp-desk-muted">
                      {durationText(table.ticket.openedAt, now)}
                      {table.ticket.guests ? ` · ${table.ticket.guests} kişi` : ""}
                    </span>
                    <span>
                      Toplam Tutar <strong>{formatLira(ticketTotals(table.ticket).due)}</strong>
                    </span>
                  </button>
                ))}
              </div>
            )}
          </div>
        ))}
      </section>

      {selected ? (
        <section className="vp-desk-detail" aria-label={`${selected.name} Adisyon`}>
          <header className="vp-desk-head">
            <h2>
              {selected.name} <span className="vp-desk-muted">Adisyon</span>
            </h2>
            <span className="vp-desk-pill">{pill(selected)}</span>
            <span className="vp-desk-muted">
              Açılış {clockText(selected.ticket.openedAt)} · Süre {durationText(selected.ticket.openedAt, now)}
              {selected.ticket.guests ? ` · ${selected.ticket.guests} kişi` : ""}
            </span>
            <div className="vp-desk-tools">
              <button type="button" className="vp-button" onClick={() => setDialog("details")}>
                Masa Detayı
              </button>
              <button type="button" className="vp-button" onClick={() => setDialog("split")}>
                Hesap Böl
              </button>
              <button type="button" className="vp-button" onClick={() => void bill()}>
                Adisyon Yazdır
              </button>
            </div>
          </header>
          <ul className="vp-desk-lines">
            {selected.ticket.lines.map((line) => (
              <li key={line.id} className="vp-desk-line">
                <div>
                  <strong>{line.name}</strong>
                  <span className="vp-desk-muted">{lineDetails({ ...line, note: undefined }).join(" · ")}</span>
                  <span className="vp-desk-muted">{formatLira(line.unitPrice)} / adet</span>
                </div>
                <div className="vp-desk-qty">
                  <button type="button" className="vp-button" aria-label={`${line.name} azalt`} onClick={() => minus(line.id, line.name, line.qty)}>
                    −
                  </button>
                  <span>{line.qty}</span>
                  <button type="button" className="vp-button" aria-label={`${line.name} artır`} onClick={() => setNotice(raiseLine(restaurantId, selected.tableId, line.id))}>
                    +
                  </button>
                </div>
                <strong>{formatLira(line.unitPrice * line.qty)}</strong>
                <button type="button" className="vp-button vp-button-danger" aria-label={`${line.name} sil`} onClick={() => ask(line.id, line.name, line.qty)}>
                  ×
                </button>
              </li>
            ))}
          </ul>
          <p className="vp-desk-notice" role="status">
            {notice}
          </p>
          <div className="vp-desk-total">
            <span>Genel Toplam</span> <strong>{formatLira(ticketTotals(selected.ticket).due)}</strong>
          </div>
          <div className="vp-desk-methods" role="radiogroup" aria-label="Ödeme yöntemi">
            {offered.map((m) => (
              <button
                key={m.id}
                type="button"
                role="radio"
                aria-checked={m.id === methodId}
                className={`vp-button${m.id === methodId ? " vp-button-primary" : ""}`}
                onClick={() => setMethod(m.id)}
              >
                {m.name}
              </button>
            ))}
          </div>
          {methodId === MIXED_METHOD_ID ? (
            <label className="vp-desk-cash">
              Nakit tutarı <span className="vp-desk-muted">(kalan karttan alınır)</span>
              <input inputMode="decimal" placeholder="0,00" value={cashText} onChange={(e) => setCashText(e.target.value)} />
            </label>
          ) : null}
          <button type="button" className="vp-button vp-button-primary vp-desk-pay" disabled={busy} onClick={() => void pay()}>
            Ödeme Al
          </button>
        </section>
      ) : null}
      {done ? (
        <p className="vp-desk-done" role="status">
          {done}
        </p>
      ) : null}

      {busy ? (
        <div className="vp-desk-busy" role="alert" aria-busy="true">
          İşleniyor…
        </div>
      ) : null}
      {selected && dialog === "details" ? (
        <DetailsDialog restaurantId={restaurantId} table={selected} onClose={() => setDialog(null)} />
      ) : null}
      {selected && dialog === "split" ? (
        <SplitDialog restaurantId={restaurantId} table={selected} zones={zones} tickets={tickets} onClose={() => setDialog(null)} />
      ) : null}
      {asking && selected ? (
        <ConfirmDialog
          title="Ürünü sil"
          text={`${asking.name}${asking.text}`}
          confirmLabel="Sil"
          danger
          onCancel={() => setAsking(null)}
          onConfirm={() => {
            deleteLine(restaurantId, selected.tableId, asking.lineId, operatorName);
            setAsking(null);
          }}
        />
      ) : null}
    </div>
  );
}
