// The seeded convergence scenarios shared by the table sync fuzz tests: three devices, each with
// its own store and storage, edit the same restaurant while their connections drop and return;
// after draining, everyone holds the server's ticket map and layout. The first scenario edits
// tickets directly: no unit ordered on a device is lost except where the merge rules drop it (a
// line deleted or a table closed elsewhere); optionally two devices also make the same change at
// once. The second works through the ticket operations (moves, splits, quantities, deletions,
// payments): every ordered unit ends on a ticket, in a sale or in a cancellation.
// Only the server behind the devices differs between the tests.

import { expect } from "vitest";
import type { Zone } from "./layout";
import { normaliseTicketMap, sameTicket, type Ticket, type TicketLine, type TicketMap } from "./ticket";
import type { TableSyncStore } from "./tableSync";
import type { SimulatedDevice } from "./testServer";
import { moveIn, removeLineIn, setLineQtyIn, splitIn, type OpsClock } from "./ticketOps";

export const EDITS = 200;
/** Seeds that once failed; every run includes them. */
export const PINNED_SEEDS: number[] = [6, 33, 88, 412, 510, 957, 1735, 2077];
const TABLES = ["t1", "t2", "t3", "t4", "t5"];

export interface FuzzDevice {
  env: SimulatedDevice;
  store: TableSyncStore;
}

/** What the server holds after draining. */
export interface ServerCopy {
  tickets: unknown;
  zones: unknown;
}

export function random(seed: number): () => number {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

interface Book {
  /** Units ordered per line id (first quantity plus every raise). */
  ordered: Map<string, { tableId: string; units: number }>;
  /** Lines whose units may legitimately go: deleted or lowered somewhere. */
  dropped: Set<string>;
  /** Lines lowered by the same change on two devices: a unit goes, the line stays. */
  loweredOnBoth: Set<string>;
  closedTables: Set<string>;
}

/**
 * A line lowered on two devices and changed again afterwards meets the merge as two
 * different changes, whose quantity changes both count: it may go.
 */
function changedAgain(book: Book, lineId: string): void {
  if (book.loweredOnBoth.has(lineId)) book.dropped.add(lineId);
}

function edit(device: FuzzDevice, rand: () => number, step: number, seed: number, book: Book): void {
  const pick = <T>(items: T[]): T => items[Math.floor(rand() * items.length)];
  const tableId = pick(TABLES);
  const tickets = device.store.getTickets();
  const current: Ticket | undefined = tickets[tableId];
  const lines = current?.lines ?? [];
  const put = (next: TicketLine[], facts: Partial<Ticket> = {}) => {
    tickets[tableId] = { ...current, openedAt: current?.openedAt ?? device.env.now(), ...facts, lines: next };
    device.store.setTickets(tickets);
  };
  const roll = rand();
  if (roll < 0.35 || lines.length === 0) {
    const id = `s${seed}-e${step}`;
    const qty = 1 + Math.floor(rand() * 3);
    book.ordered.set(id, { tableId, units: qty });
    put([...lines, { id, productId: pick(["p1", "p2", "p3"]), name: "Ürün", portionId: null, portionName: "", unitPrice: 10 + Math.floor(rand() * 5), qty, removed: [], sideProductId: null, sideName: "" }]);
  } else if (roll < 0.55) {
    const target = pick(lines);
    const delta = 1 + Math.floor(rand() * 2);
    const entry = book.ordered.get(target.id);
    if (entry) entry.units += delta;
    changedAgain(book, target.id);
    put(lines.map((l) => (l.id === target.id ? { ...l, qty: l.qty + delta } : l)));
  } else if (roll < 0.62) {
    const target = pick(lines);
    book.dropped.add(target.id);
    put(lines.filter((l) => l.id !== target.id));
  } else if (roll < 0.67) {
    const target = pick(lines);
    if (target.qty > 1) book.dropped.add(target.id);
    put(lines.map((l) => (l.id === target.id && l.qty > 1 ? { ...l, qty: l.qty - 1 } : l)));
  } else if (roll < 0.77) {
    const target = pick(lines);
    changedAgain(book, target.id);
    put(lines.map((l) => (l.id === target.id ? { ...l, note: pick(["acısız", "az pişmiş", ""]) } : l)));
  } else if (roll < 0.85) {
    put(lines, { guests: 1 + Math.floor(rand() * 6), billRequested: rand() < 0.3 ? true : undefined, discount: rand() < 0.3 ? 5 : undefined });
  } else if (roll < 0.9) {
    book.closedTables.add(tableId);
    device.store.closeTicket(tableId);
  } else {
    const zones: Zone[] = device.store.getZones();
    const next = zones.length > 0 && rand() < 0.5 ? zones.slice(1) : [...zones, { id: `z${seed}-${step}`, name: `Alan ${step}`, tables: [] }];
    device.store.setZones(next);
  }
}

/**
 * The same change made on two devices that show the table alike (two waiters reacting
 * to one guest): a raise, a unit taken off or a deletion with one cancellation record,
 * or a note. Gives false when no two devices show a ticket alike.
 */
function twinEdit(devices: FuzzDevice[], rand: () => number, step: number, seed: number, book: Book): boolean {
  const pick = <T>(items: T[]): T => items[Math.floor(rand() * items.length)];
  const first = pick(devices);
  const second = pick(devices.filter((device) => device !== first));
  const tableId = pick(TABLES);
  const current = first.store.getTickets()[tableId];
  if (!current || !sameTicket(current, second.store.getTickets()[tableId])) return false;
  const target = pick(current.lines);
  changedAgain(book, target.id);
  const cancel = (qty: number) => [
    ...(current.cancelled ?? []),
    { id: `s${seed}-c${step}`, name: target.name, qty, unitPrice: target.unitPrice, by: "", at: first.env.now() },
  ];
  const roll = rand();
  let next: Ticket;
  if (roll < 0.3) {
    const delta = 1 + Math.floor(rand() * 2);
    // Each device ordered the units.
    const entry = book.ordered.get(target.id);
    if (entry) entry.units += 2 * delta;
    next = { ...current, lines: current.lines.map((l) => (l.id === target.id ? { ...l, qty: l.qty + delta } : l)) };
  } else if (roll < 0.55 && target.qty > 1) {
    book.loweredOnBoth.add(target.id);
    next = { ...current, lines: current.lines.map((l) => (l.id === target.id ? { ...l, qty: l.qty - 1 } : l)), cancelled: cancel(1) };
  } else if (roll < 0.8) {
    book.dropped.add(target.id);
    next = { ...current, lines: current.lines.filter((l) => l.id !== target.id), cancelled: cancel(target.qty) };
  } else {
    const note = pick(["acısız", "az pişmiş", "yanında ayran"]);
    next = { ...current, lines: current.lines.map((l) => (l.id === target.id ? { ...l, note } : l)) };
  }
  for (const device of [first, second]) {
    const tickets = device.store.getTickets();
    tickets[tableId] = next;
    device.store.setTickets(tickets);
  }
  return true;
}

/** Drives one seed's steps: connections dropping and returning, syncs, and `edit` on a random device. */
async function drive(
  seed: number,
  loseAnswers: boolean,
  devices: FuzzDevice[],
  edit: (device: FuzzDevice, rand: () => number, step: number) => void,
  between: (step: number) => void = () => undefined,
): Promise<void> {
  const rand = random(seed);
  for (let step = 0; step < EDITS; step += 1) {
    const device = devices[Math.floor(rand() * devices.length)];
    const roll = rand();
    if (roll < 0.1) device.env.offline = !device.env.offline;
    else if (roll < 0.15 && loseAnswers) device.env.loseAnswers = !device.env.loseAnswers;
    else if (roll < 0.4) await device.store.sync();
    else edit(device, rand, step);
    between(step);
    if (rand() < 0.3) await Promise.resolve(); // let queued pushes interleave with further edits
  }
}

/** Brings every device back online, drains them, and checks that all hold the server's tickets and layout. */
async function settle(devices: FuzzDevice[], serverCopy: () => ServerCopy | Promise<ServerCopy>): Promise<TicketMap> {
  for (const device of devices) {
    device.env.offline = false;
    device.env.loseAnswers = false;
  }
  for (let round = 0; round < 10; round += 1) {
    for (const device of devices) await device.store.sync();
  }
  for (const device of devices) await device.store.sync();

  const server = await serverCopy();
  const serverTickets: TicketMap = normaliseTicketMap(server.tickets);
  for (const device of devices) {
    expect(device.store.pendingCount()).toEqual({ count: 0, ready: true });
    expect(device.store.getTickets()).toEqual(serverTickets);
    expect(device.store.getZones()).toEqual(server.zones);
  }
  return serverTickets;
}

/**
 * Runs one seed's edits on the devices, drains them, and checks them against what
 * `serverCopy` reads from the server afterwards.
 */
export async function runConvergenceSeed(
  seed: number,
  loseAnswers: boolean,
  devices: FuzzDevice[],
  serverCopy: () => ServerCopy | Promise<ServerCopy>,
  twins = false,
): Promise<void> {
  // Twin edits draw from their own sequence, so the other edits of a seed stay the same.
  const twinRand = random(seed ^ 0x7a1e);
  const book: Book = { ordered: new Map(), dropped: new Set(), loweredOnBoth: new Set(), closedTables: new Set() };
  await drive(
    seed,
    loseAnswers,
    devices,
    (device, rand, step) => edit(device, rand, step, seed, book),
    (step) => {
      if (twins && twinRand() < 0.3) twinEdit(devices, twinRand, step, seed, book);
    },
  );
  const serverTickets = await settle(devices, serverCopy);
  for (const [id, { tableId, units }] of book.ordered) {
    if (book.dropped.has(id) || book.closedTables.has(tableId)) continue;
    const line = serverTickets[tableId]?.lines.find((l) => l.id === id);
    if (book.loweredOnBoth.has(id)) expect(line?.qty ?? 0, `line ${id} of ${tableId}`).toBeGreaterThanOrEqual(1);
    else if (loseAnswers) expect(line?.qty ?? 0, `line ${id} of ${tableId}`).toBeGreaterThanOrEqual(units);
    else expect(line?.qty, `line ${id} of ${tableId}`).toBe(units);
  }
}

// ---- the ticket operations: moves, splits, line changes and payment ----

const OPS_TABLES = ["t1", "t2", "t3", "t4", "t5", "t6", "t7", "t8"];
const PRODUCTS = ["Çay", "Ayran", "Köfte"];

/** Units per product name: ordered, and where they went by a device's own hand. */
interface UnitBook {
  ordered: Map<string, number>;
  /** In a cancellation record made on a device (it may be merged away later, the units are accounted). */
  cancelled: Map<string, number>;
  /** Paid: the lines of the ticket the paying device held. */
  sold: Map<string, number>;
  /** The last line deleted: the ticket went without a record, as nothing was sold. */
  voided: Map<string, number>;
}

function count(map: Map<string, number>, name: string, units: number): void {
  map.set(name, (map.get(name) ?? 0) + units);
}

function operate(device: FuzzDevice, rand: () => number, step: number, seed: number, book: UnitBook): void {
  const pick = <T>(items: T[]): T => items[Math.floor(rand() * items.length)];
  let made = 0;
  const clock: OpsClock = { now: () => device.env.now(), newId: () => `s${seed}-o${step}-${(made += 1)}` };
  const map = device.store.getTickets();
  const tableId = pick(OPS_TABLES);
  const current: Ticket | undefined = map[tableId];
  const lines = current?.lines ?? [];
  const write = () => device.store.setTickets(map);
  const roll = rand();
  if (roll < 0.3 || lines.length === 0) {
    const name = pick(PRODUCTS);
    const qty = 1 + Math.floor(rand() * 3);
    count(book.ordered, name, qty);
    const line: TicketLine = { id: clock.newId(), productId: name, name, portionId: null, portionName: "", unitPrice: 10 + PRODUCTS.indexOf(name) * 5, qty, removed: [], sideProductId: null, sideName: "" };
    map[tableId] = { ...current, openedAt: current?.openedAt ?? device.env.now(), lines: [...lines, line] };
    write();
    return;
  }
  const target = pick(lines);
  if (roll < 0.42) {
    const delta = 1 + Math.floor(rand() * 2);
    if (setLineQtyIn(map, tableId, target.id, target.qty + delta, "", clock) !== null) count(book.ordered, target.name, delta);
  } else if (roll < 0.52) {
    const taken = setLineQtyIn(map, tableId, target.id, target.qty - 1, "Kasiyer", clock);
    if (taken !== null) count(book.cancelled, target.name, taken);
  } else if (roll < 0.58) {
    removeLineIn(map, tableId, target.id, "Kasiyer", clock);
    count(map[tableId] ? book.cancelled : book.voided, target.name, target.qty);
  } else if (roll < 0.63) {
    map[tableId] = { ...current!, lines: lines.map((l) => (l.id === target.id ? { ...l, note: pick(["acısız", "az pişmiş", ""]) } : l)) };
  } else if (roll < 0.68) {
    map[tableId] = { ...current!, guests: 1 + Math.floor(rand() * 6), discount: rand() < 0.5 ? 5 + Math.floor(rand() * 40) : undefined };
  } else if (roll < 0.77) {
    moveIn(map, tableId, pick(OPS_TABLES));
  } else if (roll < 0.88) {
    const parts = lines.map((l) => ({ lineId: l.id, qty: Math.floor(rand() * (l.qty + 1)) }));
    splitIn(map, tableId, pick(OPS_TABLES), parts, clock);
  } else {
    // Paid here: the ticket as this device holds it becomes a sale, and the table is freed.
    for (const line of lines) count(book.sold, line.name, line.qty);
    device.store.closeTicket(tableId);
    return;
  }
  write();
}

/**
 * The ticket operations on several devices (moves, splits, quantities, deletions,
 * payments) while connections drop: after draining everyone holds the server's
 * tickets, and every ordered unit is on a ticket, in a sale or in a cancellation.
 */
export async function runOperationsSeed(
  seed: number,
  loseAnswers: boolean,
  devices: FuzzDevice[],
  serverCopy: () => ServerCopy | Promise<ServerCopy>,
): Promise<void> {
  const book: UnitBook = { ordered: new Map(), cancelled: new Map(), sold: new Map(), voided: new Map() };
  // Time moves on, so that a table closed and opened again starts a visit of its own.
  const tick = (step: number) =>
    devices.forEach((device, i) => (device.env.clock = new Date(Date.parse("2026-12-15T12:00:00.000Z") + step * 1000 + i).toISOString()));
  tick(0);
  await drive(seed, loseAnswers, devices, (device, rand, step) => operate(device, rand, step, seed, book), (step) => tick(step + 1));
  const serverTickets = await settle(devices, serverCopy);
  const onTickets = new Map<string, number>();
  for (const ticket of Object.values(serverTickets)) for (const line of ticket.lines) count(onTickets, line.name, line.qty);
  for (const [name, ordered] of book.ordered) {
    const found = [onTickets, book.sold, book.cancelled, book.voided].reduce((sum, map) => sum + (map.get(name) ?? 0), 0);
    expect(found, `units of ${name}`).toBeGreaterThanOrEqual(ordered);
  }
}

/** Runs the pinned seeds and then seeds 1…count in turn; a failure names its seed. */
export async function runSeeds(count: number, runSeed: (seed: number) => Promise<void>): Promise<void> {
  const seeds = [...PINNED_SEEDS, ...Array.from({ length: count }, (_, i) => i + 1)];
  for (const seed of seeds) {
    await runSeed(seed).catch((error: Error) => {
      throw new Error(`seed ${seed}: ${error.message}`);
    });
  }
}
