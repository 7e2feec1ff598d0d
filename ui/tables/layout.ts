// Zones and their tables. The list order is the display order (there is no order field).

export interface Table {
  id: string;
  name: string;
  active: boolean;
}

export interface Zone {
  id: string;
  name: string;
  tables: Table[];
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

function normaliseTable(raw: unknown): Table | null {
  if (!isRecord(raw) || typeof raw.id !== "string" || typeof raw.name !== "string") return null;
  return { id: raw.id, name: raw.name, active: raw.active !== false };
}

function normaliseZone(raw: unknown): Zone | null {
  if (!isRecord(raw) || typeof raw.id !== "string" || typeof raw.name !== "string") return null;
  if (!Array.isArray(raw.tables)) return null;
  const tables: Table[] = [];
  for (const item of raw.tables) {
    const table = normaliseTable(item);
    if (table) tables.push(table);
  }
  return { id: raw.id, name: raw.name, tables };
}

/** Reads a zone list from the server or from storage; anything malformed is dropped. */
export function normaliseZones(raw: unknown): Zone[] {
  if (!Array.isArray(raw)) return [];
  const zones: Zone[] = [];
  for (const item of raw) {
    const zone = normaliseZone(item);
    if (zone) zones.push(zone);
  }
  return zones;
}

/** The form in which zone and table names are compared for uniqueness. */
export function nameKey(name: string): string {
  return name.trim().toLocaleLowerCase("tr-TR");
}

/** The label printed on kitchen tickets, bills and sale records. */
export function tableLabel(zoneName: string, tableName: string): string {
  const zone = zoneName.toLocaleLowerCase("tr-TR");
  if (zoneName !== "" && !tableName.toLocaleLowerCase("tr-TR").startsWith(zone)) {
    return `${zoneName} / ${tableName}`;
  }
  return tableName;
}

/** First "{zone} {n}" not yet taken, starting at the zone's table count + 1. */
export function nextTableName(zone: Zone, taken: Iterable<string>): string {
  const keys = new Set<string>();
  for (const name of taken) keys.add(nameKey(name));
  for (let n = zone.tables.length + 1; ; n += 1) {
    const name = `${zone.name} ${n}`;
    if (!keys.has(nameKey(name))) return name;
  }
}
