// The table sync store: per restaurant, every table's ticket and the zone layout,
// written to local storage at once and reconciled with the server in the background.
// The store with the empty restaurant id ("local") lives on this device only.

import { answerJson, apiRequest, mayHaveArrived, type ApiAnswer, type RequestOptions } from "../core/api";
import { newId } from "../core/device";
import { isRecord, readText, restaurantKey, RESTAURANT_KEYS, writeJson } from "../core/storage";
import { normaliseZones, type Zone } from "./layout";
import { mergeTickets } from "./merge";
import { normaliseTicket, normaliseTicketMap, sameTicket, type Ticket, type TicketLine, type TicketMap } from "./ticket";

export interface TableEntry {
  /** Server revision of the table's ticket; 0 = never synchronised. */
  rev: number;
  /** The ticket as the server last had it. */
  base: Ticket | null;
  /** The current local ticket; null = the table is free. */
  ticket: Ticket | null;
  dirty: boolean;
}

export interface ZoneState {
  rev: number;
  data: Zone[];
  dirty: boolean;
  /** Taken over from the older key and never exchanged with the server. */
  legacy: boolean;
}

/** What the store needs from the outside world; tests give each simulated device its own. */
export interface TableSyncEnv {
  request(path: string, options: RequestOptions): Promise<ApiAnswer>;
  readText(key: string): string | null;
  writeJson(key: string, value: unknown): void;
  now(): string;
}

const TABLES_PATH = "/auth/business/tables";
const LAYOUT_PATH = "/auth/business/tables/layout";
const TICKETS_PATH = "/auth/business/tables/tickets";
const BATCH_SIZE = 50;
const MAX_PASSES = 6;
const REQUEST_TIMEOUT_MS = 20_000;

const defaultEnv: TableSyncEnv = {
  request: apiRequest,
  readText,
  writeJson,
  now: () => new Date().toISOString(),
};

class SyncFailure extends Error {}

function readRevision(value: unknown): number | null {
  return typeof value === "number" && Number.isFinite(value) && value >= 0 ? value : null;
}

function normaliseEntry(raw: unknown): TableEntry | null {
  if (!isRecord(raw)) return null;
  return {
    rev: readRevision(raw.rev) ?? 0,
    base: normaliseTicket(raw.base),
    ticket: normaliseTicket(raw.ticket),
    dirty: raw.dirty === true,
  };
}

function readWriteId(value: unknown): string | null {
  return typeof value === "string" && value !== "" ? value : null;
}

function storageKey(restaurantId: string): string {
  return restaurantKey(RESTAURANT_KEYS.tableSync, restaurantId);
}

function parseJson(text: string | null): unknown {
  if (text === null) return undefined;
  try {
    return JSON.parse(text) as unknown;
  } catch {
    return undefined;
  }
}

interface Change {
  tableId: string;
  baseRevision: number;
  ticket: Ticket | null;
  /** Names this write, so that a device whose answer was lost can find it on the server. */
  writeId: string;
}

/** Line id → the line and its table, as last agreed with the server. */
type AgreedLines = Map<string, { tableId: string; line: TicketLine }>;


export interface TablePending {
  count: number;
  ready: boolean;
}

/** One restaurant's tickets and layout on this device. */
export class TableSyncStore {
  private entries = new Map<string, TableEntry>();
  private zones: ZoneState = { rev: 0, data: [], dirty: false, legacy: false };
  private ready = false;
  private queue: Promise<void> = Promise.resolve();
  private failures = 0;
  private retry: ReturnType<typeof setTimeout> | null = null;
  private readonly listeners = new Set<() => void>();
  /** Holders that let the store talk to the server (the selected restaurant's sync task). */
  private holds = 0;
  /**
   * Tickets sent whose answer never came, per table: the server may hold one of them.
   * Finding it there means our own change came back, not a second order of the same units.
   */
  private readonly unconfirmed = new Map<string, Change[]>();

  constructor(
    readonly restaurantId: string,
    private readonly env: TableSyncEnv = defaultEnv,
  ) {
    this.load();
  }

  // ---- reading and writing on this device ----

  private load(): void {
    const text = this.env.readText(storageKey(this.restaurantId));
    if (text !== null) {
      const saved = parseJson(text);
      if (!isRecord(saved)) return;
      if (isRecord(saved.entries)) {
        for (const [tableId, raw] of Object.entries(saved.entries)) {
          const entry = normaliseEntry(raw);
          if (entry) this.entries.set(tableId, entry);
        }
      }
      const zones = saved.zones;
      if (isRecord(zones)) {
        this.zones = {
          rev: readRevision(zones.rev) ?? 0,
          data: normaliseZones(zones.data),
          dirty: zones.dirty === true,
          legacy: zones.legacy === true,
        };
      }
      return;
    }
    // First use on this device: take over the older keys once.
    const orders = parseJson(this.env.readText(restaurantKey(RESTAURANT_KEYS.legacyOrders, this.restaurantId)));
    for (const [tableId, ticket] of Object.entries(normaliseTicketMap(orders))) {
      this.entries.set(tableId, { rev: 0, base: null, ticket, dirty: true });
    }
    const zones = normaliseZones(parseJson(this.env.readText(restaurantKey(RESTAURANT_KEYS.legacyZones, this.restaurantId))));
    if (zones.length > 0) this.zones = { rev: 0, data: zones, dirty: true, legacy: true };
    this.persist();
  }

  private persist(): void {
    const entries: Record<string, TableEntry> = {};
    for (const [tableId, entry] of this.entries) {
      if (entry.ticket || entry.base || entry.dirty || entry.rev > 0) entries[tableId] = entry;
    }
    try {
      this.env.writeJson(storageKey(this.restaurantId), { entries, zones: this.zones });
    } catch {
      // A full or missing store: the in-memory state carries on.
    }
  }

  private notify(): void {
    for (const listener of [...this.listeners]) {
      try {
        listener();
      } catch {
        /* one screen's failure does not stop the others */
      }
    }
  }

  private isDirty(): boolean {
    if (this.zones.dirty) return true;
    for (const entry of this.entries.values()) if (entry.dirty) return true;
    return false;
  }

  getTickets(): TicketMap {
    const map: TicketMap = {};
    for (const [tableId, entry] of this.entries) if (entry.ticket) map[tableId] = entry.ticket;
    return map;
  }

  /** Replaces the tickets: every table absent from the map, or without lines, becomes free. */
  setTickets(tickets: TicketMap): void {
    const tableIds = new Set([...this.entries.keys(), ...Object.keys(tickets)]);
    this.change(tableIds, (tableId) => {
      if (!Object.hasOwn(tickets, tableId)) return null;
      const given = tickets[tableId];
      // Tickets handed out by getTickets come back untouched: no need to read them again.
      return given === this.entries.get(tableId)?.ticket ? given : normaliseTicket(given);
    });
  }

  closeTicket(tableId: string): void {
    this.change([tableId], () => null);
  }

  private change(tableIds: Iterable<string>, next: (tableId: string) => Ticket | null): void {
    let changed = false;
    for (const tableId of tableIds) {
      const entry = this.entries.get(tableId);
      const ticket = next(tableId);
      if (sameTicket(entry?.ticket, ticket)) continue;
      this.entries.set(tableId, { rev: entry?.rev ?? 0, base: entry?.base ?? null, ticket, dirty: true });
      changed = true;
    }
    if (!changed) return;
    this.persist();
    this.notify();
    this.queuePush();
  }

  getZones(): Zone[] {
    return normaliseZones(this.zones.data);
  }

  setZones(zones: Zone[]): void {
    this.zones = { rev: this.zones.rev, data: normaliseZones(zones), dirty: true, legacy: false };
    this.persist();
    this.notify();
    this.queuePush();
  }

  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  }

  pendingCount(): TablePending {
    let count = this.zones.dirty ? 1 : 0;
    for (const entry of this.entries.values()) if (entry.dirty) count += 1;
    return { count, ready: this.ready };
  }

  /** The raw entry of a table (tests and diagnostics). */
  entry(tableId: string): TableEntry | undefined {
    return this.entries.get(tableId);
  }

  // ---- talking to the server ----

  /**
   * Lets the store talk to the server until the returned action is called. The server
   * scopes every call by the session's selected restaurant, so only the selected
   * restaurant's store may send; releasing the last hold drops the scheduled retry.
   */
  hold(): () => void {
    this.holds += 1;
    let released = false;
    return () => {
      if (released) return;
      released = true;
      this.holds -= 1;
      if (this.holds === 0 && this.retry) {
        clearTimeout(this.retry);
        this.retry = null;
      }
    };
  }

  /** Stops the scheduled retry and every hold; the store no longer talks to the server. */
  dispose(): void {
    if (this.retry) clearTimeout(this.retry);
    this.retry = null;
    this.holds = 0;
  }

  private canSend(): boolean {
    return this.restaurantId !== "" && this.holds > 0;
  }

  private enqueue(task: () => Promise<void>): Promise<void> {
    const run = this.queue.then(task).catch(() => undefined);
    this.queue = run;
    return run;
  }

  private queuePush(): void {
    if (this.canSend()) void this.enqueue(() => this.push());
  }

  /** Pull, then push what is still dirty. */
  sync(): Promise<void> {
    if (!this.canSend()) return Promise.resolve();
    return this.enqueue(async () => {
      if ((await this.pull()) && this.isDirty()) await this.push();
    });
  }

  private scheduleRetry(): void {
    if (this.retry || !this.canSend()) return;
    const seconds = Math.min(30, 2 * 2 ** Math.min(this.failures, 4));
    this.retry = setTimeout(() => {
      this.retry = null;
      this.queuePush();
    }, seconds * 1000);
  }

  private failed(): void {
    this.failures += 1;
    this.scheduleRetry();
  }

  private send(path: string, method: string, body?: unknown): Promise<ApiAnswer> {
    return this.env.request(path, {
      method,
      body: body === undefined ? undefined : JSON.stringify(body),
      timeoutMs: REQUEST_TIMEOUT_MS,
    });
  }

  private async push(): Promise<void> {
    if (!this.canSend()) return;
    try {
      for (let pass = 0; pass < MAX_PASSES && this.isDirty(); pass += 1) {
        if (this.zones.dirty && !(await this.pushLayout())) continue;
        await this.pushTickets();
        this.failures = 0;
      }
    } catch {
      this.failed();
      return;
    }
    if (this.isDirty()) this.scheduleRetry();
  }

  /** Sends the layout; false when a conflict ends this pass. */
  private async pushLayout(): Promise<boolean> {
    const sent = this.zones.data;
    const answer = await this.send(LAYOUT_PATH, "PUT", { revision: this.zones.rev, zones: sent });
    const body = answerJson(answer);
    if (answer.status === 409) {
      const revision = isRecord(body) ? readRevision(body.revision) : null;
      if (!isRecord(body) || revision === null) throw new SyncFailure();
      this.zones = this.zones.legacy
        ? { rev: revision, data: normaliseZones(body.zones), dirty: false, legacy: false }
        : { ...this.zones, rev: revision }; // ours overwrites the server's on the next pass
      this.persist();
      this.notify();
      return false;
    }
    if (!answer.ok) throw new SyncFailure();
    const revision = (isRecord(body) ? readRevision(body.revision) : null) ?? this.zones.rev + 1;
    // Edited again while the request was out: stays dirty for the next pass.
    this.zones = { rev: revision, data: this.zones.data, dirty: this.zones.data !== sent, legacy: false };
    this.persist();
    this.notify();
    return true;
  }

  private async pushTickets(): Promise<void> {
    const changes: Change[] = [];
    for (const [tableId, entry] of this.entries) {
      if (entry.dirty) changes.push({ tableId, baseRevision: entry.rev, ticket: entry.ticket, writeId: newId() });
    }
    for (let start = 0; start < changes.length; start += BATCH_SIZE) {
      const batch = changes.slice(start, start + BATCH_SIZE);
      let answer: ApiAnswer;
      try {
        answer = await this.send(TICKETS_PATH, "POST", { changes: batch });
      } catch (error) {
        // A send that never reached the server cannot be the base; counting it as in doubt
        // would let another device's identical change pass for ours and drop its units.
        if (mayHaveArrived(error)) {
          for (const change of batch) this.unconfirmed.set(change.tableId, [...(this.unconfirmed.get(change.tableId) ?? []), change]);
        }
        throw error;
      }
      const body = answerJson(answer);
      if (answer.status === 409) {
        if (!isRecord(body) || !Array.isArray(body.conflicts)) throw new SyncFailure();
        this.mergeConflicts(body.conflicts);
        return; // the remaining batches wait for the next pass
      }
      if (!answer.ok || !isRecord(body) || !Array.isArray(body.applied)) throw new SyncFailure();
      const sentTickets = new Map(batch.map((change) => [change.tableId, change.ticket]));
      for (const applied of body.applied) {
        if (!isRecord(applied) || typeof applied.tableId !== "string") continue;
        const revision = readRevision(applied.revision);
        const entry = this.entries.get(applied.tableId);
        if (revision === null || !entry || !sentTickets.has(applied.tableId)) continue;
        const sent = sentTickets.get(applied.tableId) ?? null;
        this.unconfirmed.delete(applied.tableId);
        // A change made while the request was out stays dirty for the next pass.
        this.entries.set(applied.tableId, { rev: revision, base: sent, ticket: entry.ticket, dirty: !sameTicket(entry.ticket, sent) });
      }
      this.persist();
      this.notify();
    }
  }

  private mergeConflicts(conflicts: unknown[]): void {
    const agreed = this.agreedLines();
    for (const conflict of conflicts) {
      if (!isRecord(conflict) || typeof conflict.tableId !== "string") continue;
      const revision = readRevision(conflict.revision);
      const entry = this.entries.get(conflict.tableId);
      if (revision === null || !entry) continue;
      this.adopt(conflict.tableId, entry, revision, normaliseTicket(conflict.ticket), readWriteId(conflict.writeId), agreed);
    }
    this.persist();
    this.notify();
  }

  /**
   * Takes the server's ticket as the new base and keeps our changes on top of it.
   * `agreed` is every table's lines as agreed before this round of answers.
   */
  private adopt(tableId: string, entry: TableEntry, revision: number, remote: Ticket | null, writeId: string | null, agreed: AgreedLines): void {
    const base = this.agreedBase(tableId, entry, remote, writeId);
    this.unconfirmed.delete(tableId);
    const elsewhere = (lineId: string) => {
      const found = agreed.get(lineId);
      return found && found.tableId !== tableId ? found.line : undefined;
    };
    const merged = mergeTickets(base, entry.ticket, remote, this.env.now(), elsewhere);
    this.entries.set(tableId, { rev: revision, base: remote, ticket: merged, dirty: !sameTicket(merged, remote) });
  }

  /** Every table's lines as last agreed with the server, by line id. */
  private agreedLines(): AgreedLines {
    const lines: AgreedLines = new Map();
    for (const [tableId, entry] of this.entries) {
      for (const line of entry.base?.lines ?? []) lines.set(line.id, { tableId, line });
    }
    return lines;
  }

  /**
   * The last version both sides had. Normally the entry's base; but when the server shows
   * one of our unanswered sends (that very ticket, or a line that only that send carried),
   * the send was applied and is the true base: merging against the older one would count
   * our own changes twice, or keep our copy of a line the other side has since raised.
   * The server names the write that made its revision; when that is one of ours, it is
   * the base for certain. Otherwise an equal ticket may be another device's identical
   * change and tells nothing; only a server without write ids leaves us to guess by it.
   * With several sends in doubt the earliest is taken, which can only count a unit twice.
   */
  private agreedBase(tableId: string, entry: TableEntry, remote: Ticket | null, writeId: string | null): Ticket | null {
    const sends = this.unconfirmed.get(tableId);
    if (!sends || !remote) return entry.base;
    const ours = writeId === null ? undefined : sends.find((sent) => sent.writeId === writeId);
    if (ours) return ours.ticket;
    // We closed the table, and the server holds a later visit (another opening time): the
    // old visit is over there too. Against the old ticket, units kept from it in the new
    // visit under their old line would read as taken off and be dropped.
    if (entry.base && remote.openedAt !== entry.base.openedAt && sends.some((sent) => sent.ticket === null)) return null;
    const known = new Set((entry.base?.lines ?? []).map((line) => line.id));
    const onServer = new Set(remote.lines.map((line) => line.id));
    const applied = sends.find(
      ({ ticket: sent }) =>
        sent !== null &&
        ((writeId === null && sameTicket(sent, remote)) || sent.lines.some((line) => !known.has(line.id) && onServer.has(line.id))),
    );
    return applied?.ticket ?? entry.base;
  }

  private async pull(): Promise<boolean> {
    let body: unknown;
    try {
      const answer = await this.send(TABLES_PATH, "GET");
      body = answerJson(answer);
      if (!answer.ok || !isRecord(body)) throw new SyncFailure();
    } catch {
      this.failed();
      return false;
    }
    const listed = new Set<string>();
    const agreed = this.agreedLines();
    if (Array.isArray(body.tickets)) {
      for (const item of body.tickets) {
        if (!isRecord(item) || typeof item.tableId !== "string") continue;
        const revision = readRevision(item.revision);
        if (revision === null) continue;
        listed.add(item.tableId);
        const remote = normaliseTicket(item.ticket);
        const entry = this.entries.get(item.tableId);
        if (!entry?.dirty) {
          this.entries.set(item.tableId, { rev: revision, base: remote, ticket: remote, dirty: false });
        } else if (entry.rev === 0 || entry.rev < revision) {
          this.adopt(item.tableId, entry, revision, remote, readWriteId(item.writeId), agreed);
        } // a dirty entry already based on this revision is left for the push
      }
    }
    for (const [tableId, entry] of this.entries) {
      if (!listed.has(tableId) && !entry.dirty && entry.rev === 0) this.entries.delete(tableId);
    }
    const layout = body.layout;
    const revision = isRecord(layout) ? readRevision(layout.revision) : null;
    if (isRecord(layout) && revision !== null) {
      const zones = this.zones;
      if (!zones.dirty || (zones.legacy && revision > 0)) {
        this.zones = { rev: revision, data: normaliseZones(layout.zones), dirty: false, legacy: false };
      } else if (revision > zones.rev) {
        this.zones = { ...zones, rev: revision };
      }
    }
    this.ready = true;
    this.failures = 0;
    this.persist();
    this.notify();
    return true;
  }
}

// ---- the page's stores, one per restaurant ("" = the device-only store) ----

const stores = new Map<string, TableSyncStore>();

export function tableStore(restaurantId: string | null | undefined): TableSyncStore {
  const id = restaurantId ?? "";
  let store = stores.get(id);
  if (!store) {
    store = new TableSyncStore(id);
    stores.set(id, store);
  }
  return store;
}

/** Forgets the stores held in memory, as a page reload does (tests). */
export function resetTableStores(): void {
  for (const store of stores.values()) store.dispose();
  stores.clear();
}

type RestaurantId = string | null | undefined;

export const getTickets = (restaurantId: RestaurantId): TicketMap => tableStore(restaurantId).getTickets();
export const setTickets = (restaurantId: RestaurantId, tickets: TicketMap): void => tableStore(restaurantId).setTickets(tickets);
export const closeTicket = (restaurantId: RestaurantId, tableId: string): void => tableStore(restaurantId).closeTicket(tableId);
export const getZones = (restaurantId: RestaurantId): Zone[] => tableStore(restaurantId).getZones();
export const setZones = (restaurantId: RestaurantId, zones: Zone[]): void => tableStore(restaurantId).setZones(zones);
export const subscribeTables = (restaurantId: RestaurantId, listener: () => void): (() => void) =>
  tableStore(restaurantId).subscribe(listener);
export const syncTables = (restaurantId: RestaurantId): Promise<void> => tableStore(restaurantId).sync();
export const tablePendingCount = (restaurantId: RestaurantId): TablePending => tableStore(restaurantId).pendingCount();
