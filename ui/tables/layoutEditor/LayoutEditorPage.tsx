// Settings page "Masa Yönetimi": zones on the left, the selected zone's tables on the right.

import { useState } from "react";
import { ConfirmDialog } from "../../core/dialog/Dialog";
import type { Table, Zone } from "../layout";
import { setZones } from "../tableSync";
import { useTableData } from "../useTableData";
import { BulkAddDialog, NameDialog } from "./EditorDialogs";
import {
  addTables,
  addZone,
  deleteTable,
  deleteZone,
  isOccupied,
  renameTable,
  renameZone,
  setTableActive,
  tableDeleteRefusal,
  TEXTS,
  zoneDeleteRefusal,
  type EditResult,
} from "./layoutCommands";
import "./layoutEditor.css";

export interface LayoutEditorPageProps {
  restaurant: { id: string } | null;
}

type Open =
  | { kind: "addZone" }
  | { kind: "renameZone"; zone: Zone }
  | { kind: "deleteZone"; zone: Zone }
  | { kind: "bulk"; zone: Zone }
  | { kind: "renameTable"; zone: Zone; table: Table }
  | { kind: "deleteTable"; zone: Zone; table: Table };

export function LayoutEditorPage({ restaurant }: LayoutEditorPageProps) {
  const restaurantId = restaurant?.id ?? null;
  const { zones, tickets } = useTableData(restaurantId);
  const [selectedId, setSelectedId] = useState<string | null>(null);
  const [open, setOpen] = useState<Open | null>(null);
  const [error, setError] = useState("");
  const selected = zones.find((z) => z.id === selectedId) ?? zones[0] ?? null;
  const tableCount = zones.reduce((sum, z) => sum + z.tables.length, 0);
  const close = () => setOpen(null);

  /** Writes an accepted change; a refusal goes to the red bar. */
  const apply = (result: EditResult): boolean => {
    if (!result.ok) {
      setError(result.message);
      return false;
    }
    setError("");
    setZones(restaurantId, result.zones);
    return true;
  };
  /** The same for dialogs: the refusal is shown inside the dialog. */
  const applyInDialog = (result: EditResult): string | null => {
    if (!result.ok) return result.message;
    setError("");
    setZones(restaurantId, result.zones);
    close();
    return null;
  };
  const refuseOr = (refusal: string | null, next: Open) => {
    if (refusal) setError(refusal);
    else setOpen(next);
  };

  return (
    <div className="vp-layout">
      <header>
        <h2>Masa Yönetimi</h2>
        <p className="vp-layout-sub">
          {zones.length} alan · {tableCount} masa
        </p>
      </header>
      {error ? (
        <p className="vp-error" role="alert">
          {error}
        </p>
      ) : null}
      <div className="vp-layout-columns">
        <section className="vp-layout-zones" aria-label="Alanlar">
          <div className="vp-layout-head">
            <h3>Alanlar</h3>
            <button type="button" className="vp-button vp-button-primary" onClick={() => setOpen({ kind: "addZone" })}>
              + Alan Oluştur
            </button>
          </div>
          {zones.length === 0 ? (
            <p className="vp-layout-hint">Henüz alan yok. "+ Alan Oluştur" ile başlayın.</p>
          ) : (
            <ul className="vp-layout-zone-list">
              {zones.map((zone) => {
                const active = zone.tables.filter((t) => t.active).length;
                return (
                  <li key={zone.id} className={`vp-layout-zone${zone.id === selected?.id ? " vp-layout-zone-selected" : ""}`}>
                    <button
                      type="button"
                      className="vp-layout-zone-pick"
                      aria-pressed={zone.id === selected?.id}
                      onClick={() => setSelectedId(zone.id)}
                    >
                      <span className="vp-layout-zone-name">{zone.name}</span>{" "}
                      <small>
                        {zone.tables.length} masa{zone.tables.length > 0 ? ` · ${active} aktif` : ""}
                      </small>
                    </button>
                    <button
                      type="button"
                      className="vp-button vp-layout-small"
                      aria-label={`${zone.name} alanının adını değiştir`}
                      onClick={() => setOpen({ kind: "renameZone", zone })}
                    >
                      Ad
                    </button>
                    <button
                      type="button"
                      className="vp-button vp-layout-small vp-layout-delete"
                      aria-label={`${zone.name} alanını sil`}
                      onClick={() => refuseOr(zoneDeleteRefusal(zone, tickets), { kind: "deleteZone", zone })}
                    >
                      Sil
                    </button>
                  </li>
                );
              })}
            </ul>
          )}
        </section>
        <section className="vp-layout-tables" aria-label="Masalar">
          <div className="vp-layout-head">
            <div>
              <h3>{selected ? `${selected.name} masaları` : "Masalar"}</h3>
              <small>{selected ? `${selected.tables.length} masa` : "Alan seçin"}</small>
            </div>
            <div className="vp-layout-head-actions">
              <button type="button" className="vp-button" onClick={() => apply(addTables(zones, selected?.id ?? null, 1))}>
                + Masa Ekle
              </button>
              <button type="button" className="vp-button" onClick={() => (selected ? setOpen({ kind: "bulk", zone: selected }) : setError(TEXTS.noZoneButton))}>
                Toplu Masa Ekle
              </button>
            </div>
          </div>
          {!selected ? (
            <p className="vp-layout-hint">Soldan bir alan seçin.</p>
          ) : selected.tables.length === 0 ? (
            <p className="vp-layout-hint">Bu alanda henüz masa yok. "+ Masa Ekle" veya "Toplu Masa Ekle" ile ekleyin.</p>
          ) : (
            <ul className="vp-layout-table-grid">
              {selected.tables.map((table) => {
                const occupied = isOccupied(tickets, table.id);
                const state = occupied ? "Adisyon açık" : table.active ? "Boş" : "Kapalı";
                return (
                  <li key={table.id} className={`vp-layout-table${table.active ? "" : " vp-layout-table-off"}`}>
                    <div className="vp-layout-table-top">
                      <span className="vp-layout-table-name">{table.name}</span>
                      <input
                        type="checkbox"
                        role="switch"
                        className="vp-layout-switch"
                        aria-label={`${table.name} aktif`}
                        checked={table.active}
                        onChange={(e) => apply(setTableActive(zones, tickets, selected.id, table.id, e.target.checked))}
                      />
                    </div>
                    <small className={occupied ? "vp-layout-state-busy" : undefined}>{state}</small>
                    <div className="vp-layout-table-actions">
                      <button
                        type="button"
                        className="vp-button vp-layout-small"
                        aria-label={`${table.name} masasının adını değiştir`}
                        onClick={() => setOpen({ kind: "renameTable", zone: selected, table })}
                      >
                        Ad
                      </button>
                      <button
                        type="button"
                        className="vp-button vp-layout-small vp-layout-delete"
                        aria-label={`${table.name} masasını sil`}
                        onClick={() => refuseOr(tableDeleteRefusal(tickets, table.id), { kind: "deleteTable", zone: selected, table })}
                      >
                        Sil
                      </button>
                    </div>
                  </li>
                );
              })}
            </ul>
          )}
        </section>
      </div>
      {open?.kind === "addZone" ? (
        <NameDialog
          title="Alan oluştur"
          label="Alan adı"
          placeholder="Örneğin Bahçe"
          confirmLabel="Oluştur"
          onClose={close}
          onSubmit={(name) => {
            const result = addZone(zones, name);
            const refusal = applyInDialog(result);
            if (!refusal && result.ok) setSelectedId(result.zoneId ?? null);
            return refusal;
          }}
        />
      ) : null}
      {open?.kind === "renameZone" ? (
        <NameDialog
          title="Alan adı"
          label="Alan adı"
          initial={open.zone.name}
          confirmLabel="Kaydet"
          onClose={close}
          onSubmit={(name) => applyInDialog(renameZone(zones, open.zone.id, name))}
        />
      ) : null}
      {open?.kind === "renameTable" ? (
        <NameDialog
          title="Masa adı"
          label="Masa adı"
          initial={open.table.name}
          confirmLabel="Kaydet"
          onClose={close}
          onSubmit={(name) => applyInDialog(renameTable(zones, open.zone.id, open.table.id, name))}
        />
      ) : null}
      {open?.kind === "bulk" ? (
        <BulkAddDialog
          zoneName={open.zone.name}
          onClose={close}
          onSubmit={(count) => {
            // The zone may have been deleted on another screen meanwhile.
            if (!zones.some((z) => z.id === open.zone.id)) return TEXTS.noZoneDialog;
            return applyInDialog(addTables(zones, open.zone.id, count));
          }}
        />
      ) : null}
      {open?.kind === "deleteTable" ? (
        <ConfirmDialog
          title="Masayı sil"
          text={`${open.table.name} masası silinsin mi?`}
          confirmLabel="Sil"
          danger
          onCancel={close}
          onConfirm={() => {
            apply(deleteTable(zones, tickets, open.zone.id, open.table.id));
            close();
          }}
        />
      ) : null}
      {open?.kind === "deleteZone" ? (
        <ConfirmDialog
          title="Alanı sil"
          text={
            open.zone.tables.length > 0
              ? `${open.zone.name} alanı ve içindeki ${open.zone.tables.length} masa silinsin mi?`
              : `${open.zone.name} alanı silinsin mi?`
          }
          confirmLabel="Sil"
          danger
          onCancel={close}
          onConfirm={() => {
            apply(deleteZone(zones, tickets, open.zone.id));
            close();
          }}
        />
      ) : null}
    </div>
  );
}
