// The layout editor's commands: each takes the zone list and answers the new list or the refusal text.
// Nothing is changed on a refusal; the caller writes an accepted list with setZones.

import { newId } from "../../core/device";
import { nameKey, nextTableName, type Table, type Zone } from "../layout";
import type { TicketMap } from "../ticket";

export type EditResult = { ok: true; zones: Zone[] } | { ok: false; message: string };

export const MAX_BULK_TABLES = 50;

export const TEXTS = {
  zoneNameMissing: "Alan adı yazın.",
  zoneNameTaken: "Bu isimde bir alan zaten var.",
  tableNameMissing: "Masa adı yazın.",
  tableNameTaken: "Bu alanda aynı isimde bir masa var.",
  noZoneButton: "Önce soldan bir alan seçin.",
  noZoneDialog: "Önce bir alan seçin.",
  bulkCount: `1 ile ${MAX_BULK_TABLES} arasında bir sayı girin.`,
  deactivateOccupied: "Açık adisyonu olan masa pasife alınamaz.",
  deleteOccupied: "Açık adisyonu olan masa silinemez.",
} as const;

export const zoneOccupiedText = (zone: string) => `${zone} alanında açık adisyonlu masa var, silinemez.`;

const refuse = (message: string): EditResult => ({ ok: false, message });

/** A table is occupied while it holds a ticket with at least one line. */
export function isOccupied(tickets: TicketMap, tableId: string): boolean {
  return (tickets[tableId]?.lines.length ?? 0) > 0;
}

function nameTaken(names: Iterable<string>, name: string): boolean {
  const key = nameKey(name);
  for (const other of names) if (nameKey(other) === key) return true;
  return false;
}

function replaceZone(zones: Zone[], zoneId: string, change: (zone: Zone) => Zone): Zone[] {
  return zones.map((zone) => (zone.id === zoneId ? change(zone) : zone));
}

function replaceTable(zones: Zone[], zoneId: string, tableId: string, change: (table: Table) => Table): Zone[] {
  return replaceZone(zones, zoneId, (zone) => ({
    ...zone,
    tables: zone.tables.map((table) => (table.id === tableId ? change(table) : table)),
  }));
}

export function addZone(zones: Zone[], rawName: string): EditResult & { zoneId?: string } {
  const name = rawName.trim();
  if (name === "") return refuse(TEXTS.zoneNameMissing);
  if (nameTaken(zones.map((z) => z.name), name)) return refuse(TEXTS.zoneNameTaken);
  const zone: Zone = { id: newId(), name, tables: [] };
  return { ok: true, zones: [...zones, zone], zoneId: zone.id };
}

export function renameZone(zones: Zone[], zoneId: string, rawName: string): EditResult {
  const name = rawName.trim();
  if (name === "") return refuse(TEXTS.zoneNameMissing);
  const others = zones.filter((z) => z.id !== zoneId).map((z) => z.name);
  if (nameTaken(others, name)) return refuse(TEXTS.zoneNameTaken);
  return { ok: true, zones: replaceZone(zones, zoneId, (zone) => ({ ...zone, name })) };
}

/** Appends `count` active tables, each named "{zone} {n}" with the ones chosen before counted as taken. */
export function addTables(zones: Zone[], zoneId: string | null, count: number): EditResult {
  const zone = zones.find((z) => z.id === zoneId);
  if (!zone) return refuse(TEXTS.noZoneButton);
  const tables = [...zone.tables];
  for (let i = 0; i < count; i += 1) {
    const name = nextTableName({ ...zone, tables }, tables.map((t) => t.name));
    tables.push({ id: newId(), name, active: true });
  }
  return { ok: true, zones: replaceZone(zones, zone.id, (z) => ({ ...z, tables })) };
}

/** Reads the bulk dialog's count: an integer from 1 to 50, else null. */
export function parseBulkCount(text: string): number | null {
  const trimmed = text.trim();
  if (!/^\d+$/.test(trimmed)) return null;
  const count = Number(trimmed);
  return count >= 1 && count <= MAX_BULK_TABLES ? count : null;
}

export function renameTable(zones: Zone[], zoneId: string, tableId: string, rawName: string): EditResult {
  const name = rawName.trim();
  if (name === "") return refuse(TEXTS.tableNameMissing);
  const zone = zones.find((z) => z.id === zoneId);
  const others = (zone?.tables ?? []).filter((t) => t.id !== tableId).map((t) => t.name);
  if (nameTaken(others, name)) return refuse(TEXTS.tableNameTaken);
  return { ok: true, zones: replaceTable(zones, zoneId, tableId, (table) => ({ ...table, name })) };
}

export function setTableActive(zones: Zone[], tickets: TicketMap, zoneId: string, tableId: string, active: boolean): EditResult {
  if (!active && isOccupied(tickets, tableId)) return refuse(TEXTS.deactivateOccupied);
  return { ok: true, zones: replaceTable(zones, zoneId, tableId, (table) => ({ ...table, active })) };
}

/** The check before the confirmation: null when the table may be deleted. */
export function tableDeleteRefusal(tickets: TicketMap, tableId: string): string | null {
  return isOccupied(tickets, tableId) ? TEXTS.deleteOccupied : null;
}

export function deleteTable(zones: Zone[], tickets: TicketMap, zoneId: string, tableId: string): EditResult {
  const refusal = tableDeleteRefusal(tickets, tableId);
  if (refusal) return refuse(refusal);
  return { ok: true, zones: replaceZone(zones, zoneId, (zone) => ({ ...zone, tables: zone.tables.filter((t) => t.id !== tableId) })) };
}

export function zoneDeleteRefusal(zone: Zone, tickets: TicketMap): string | null {
  return zone.tables.some((t) => isOccupied(tickets, t.id)) ? zoneOccupiedText(zone.name) : null;
}

export function deleteZone(zones: Zone[], tickets: TicketMap, zoneId: string): EditResult {
  const zone = zones.find((z) => z.id === zoneId);
  if (!zone) return { ok: true, zones };
  const refusal = zoneDeleteRefusal(zone, tickets);
  if (refusal) return refuse(refusal);
  return { ok: true, zones: zones.filter((z) => z.id !== zoneId) };
}
