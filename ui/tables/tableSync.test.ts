import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Zone } from "./layout";
import { TestDevice, TestTableServer } from "./testServer";
import type { Ticket, TicketLine } from "./ticket";
import { getTickets, resetTableStores, setTickets, syncTables, tablePendingCount, TableSyncStore } from "./tableSync";

function line(id: string, qty = 1, extra: Partial<TicketLine> = {}): TicketLine {
  return { id, productId: "p", name: "Çay", portionId: null, portionName: "", unitPrice: 10, qty, removed: [], sideProductId: null, sideName: "", ...extra };
}

function ticket(...lines: TicketLine[]): Ticket {
  return { openedAt: "2026-12-15T10:00:00.000Z", lines };
}

const zones: Zone[] = [{ id: "z1", name: "Bahçe", tables: [{ id: "t1", name: "Bahçe 1", active: true }] }];

function device(server: TestTableServer, restaurantId = "r1") {
  const env = new TestDevice(server);
  const store = new TableSyncStore(restaurantId, env);
  const release = store.hold();
  return { env, store, release };
}

function lineIds(store: TableSyncStore, tableId: string): string[] {
  return (store.getTickets()[tableId]?.lines ?? []).map((l) => `${l.id}×${l.qty}`);
}

let server: TestTableServer;
beforeEach(() => {
  server = new TestTableServer();
});
afterEach(() => {
  vi.useRealTimers();
  resetTableStores();
});

describe("storage", () => {
  it("takes over the two older keys once and writes the new key at once", () => {
    const env = new TestDevice(server);
    env.storage.set("velmor-pos-orders:r1", JSON.stringify({ t1: [line("a", 2)], t2: { lines: [] } }));
    env.storage.set("velmor-pos-zones:r1", JSON.stringify(zones));
    const store = new TableSyncStore("r1", env);
    expect(store.entry("t1")).toEqual({ rev: 0, base: null, ticket: { openedAt: null, lines: [line("a", 2)] }, dirty: true });
    expect(store.entry("t2")).toBeUndefined();
    expect(store.getZones()).toEqual(zones);
    expect(store.pendingCount()).toEqual({ count: 2, ready: false });
    const saved = JSON.parse(env.storage.get("velmor-pos-table-sync:r1")!);
    expect(saved.zones).toMatchObject({ rev: 0, dirty: true, legacy: true });

    // Once the new key exists the older ones are never read again.
    env.storage.set("velmor-pos-orders:r1", JSON.stringify({ t9: [line("x")] }));
    expect(new TableSyncStore("r1", env).entry("t9")).toBeUndefined();
  });

  it("reads damaged stored values element by element", () => {
    const env = new TestDevice(server);
    env.storage.set(
      "velmor-pos-table-sync:r1",
      JSON.stringify({ entries: { t1: { rev: -3, ticket: ticket(line("a")), dirty: "yes" }, t2: 5 }, zones: { rev: "2", data: "x" } }),
    );
    const store = new TableSyncStore("r1", env);
    expect(store.entry("t1")).toEqual({ rev: 0, base: null, ticket: ticket(line("a")), dirty: false });
    expect(store.entry("t2")).toBeUndefined();
    expect(store.getZones()).toEqual([]);
  });

  it("without a restaurant, tickets live under the local key and nothing is sent", async () => {
    const fetchSpy = vi.spyOn(globalThis, "fetch");
    setTickets(null, { t1: ticket(line("a")) });
    await syncTables(null);
    expect(JSON.parse(localStorage.getItem("velmor-pos-table-sync:local")!).entries.t1.dirty).toBe(true);
    expect(getTickets(undefined)).toEqual({ t1: ticket(line("a")) });
    expect(tablePendingCount("").count).toBe(1);
    expect(fetchSpy).not.toHaveBeenCalled();
  });
});

describe("push and pull", () => {
  it("sends a change, then keeps the revision after the table is freed", async () => {
    const { store, env } = device(server);
    store.setTickets({ t1: ticket(line("a")) });
    await store.sync();
    expect(store.entry("t1")).toMatchObject({ rev: 1, dirty: false });
    store.closeTicket("t1");
    expect(store.pendingCount().count).toBe(1);
    await store.sync();
    expect(store.entry("t1")).toEqual({ rev: 2, base: null, ticket: null, dirty: false });
    expect(JSON.parse(env.storage.get("velmor-pos-table-sync:r1")!).entries.t1.rev).toBe(2);
    store.setTickets({ t1: ticket(line("b")) });
    await store.sync();
    const last = server.requests.filter((r) => r.method === "POST").at(-1)!;
    expect(last.body).toEqual({ changes: [{ tableId: "t1", baseRevision: 2, ticket: ticket(line("b")), writeId: expect.any(String) }] });
    expect(server.rows.get("t1")?.revision).toBe(3);
  });

  it("two devices add lines offline; after both sync the ticket holds both", async () => {
    const a = device(server);
    const b = device(server);
    a.store.setTickets({ t1: ticket(line("a")) });
    await a.store.sync();
    await b.store.sync();
    a.env.offline = b.env.offline = true;
    a.store.setTickets({ t1: ticket(line("a"), line("fromA")) });
    b.store.setTickets({ t1: ticket(line("a", 3), line("fromB")) });
    a.env.offline = b.env.offline = false;
    await a.store.sync();
    await b.store.sync();
    await a.store.sync();
    expect(lineIds(a.store, "t1")).toEqual(["a×3", "fromA×1", "fromB×1"]);
    expect(b.store.getTickets()).toEqual(a.store.getTickets());
    expect(a.store.pendingCount().count + b.store.pendingCount().count).toBe(0);
  });

  it("a table paid on one device while another adds a line keeps the new line as a new ticket", async () => {
    const a = device(server);
    const b = device(server);
    a.store.setTickets({ t1: ticket(line("a")) });
    await a.store.sync();
    await b.store.sync();
    b.env.clock = "2026-12-15T13:00:00.000Z";
    a.store.closeTicket("t1");
    await a.store.sync();
    b.store.setTickets({ t1: ticket(line("a", 2), line("late")) });
    await b.store.sync();
    await a.store.sync();
    // The unit raised on "a" goes on under a line of its own.
    expect(a.store.getTickets()).toEqual({ t1: { openedAt: "2026-12-15T13:00:00.000Z", lines: [{ ...line("a", 1), id: expect.any(String) }, line("late")] } });
  });

  it("a change made while the push is out stays dirty for the next pass", async () => {
    const { store, env } = device(server);
    const send = env.request.bind(env);
    env.request = async (path, options) => {
      const result = await send(path, options);
      if (options.method === "POST" && server.requests.length === 1) store.setTickets({ t1: ticket(line("a"), line("b")) });
      return result;
    };
    store.setTickets({ t1: ticket(line("a")) });
    await store.sync();
    expect(server.rows.get("t1")).toEqual({ revision: 2, ticket: ticket(line("a"), line("b")), writeId: expect.any(String) });
    expect(store.entry("t1")?.dirty).toBe(false);
  });

  it("sends tickets in batches of 50", async () => {
    const { store } = device(server);
    const map: Record<string, Ticket> = {};
    for (let i = 0; i < 120; i += 1) map[`t${i}`] = ticket(line(`l${i}`));
    store.setTickets(map);
    await store.sync();
    const posts = server.requests.filter((r) => r.method === "POST");
    expect(posts.map((r) => (r.body as { changes: unknown[] }).changes.length)).toEqual([50, 50, 20]);
    expect(store.pendingCount().count).toBe(0);
  });

  it("a dirty entry already on the server's revision is left for the push, not merged", async () => {
    const a = device(server);
    a.store.setTickets({ t1: ticket(line("a")) });
    await a.store.sync();
    a.store.setTickets({ t1: ticket(line("a", 4)) });
    a.env.offline = true;
    await a.store.sync();
    expect(a.store.entry("t1")).toMatchObject({ rev: 1, dirty: true });
    a.env.offline = false;
    await a.store.sync();
    expect(server.rows.get("t1")).toEqual({ revision: 2, ticket: ticket(line("a", 4)), writeId: expect.any(String) });
  });

  it("a lost answer does not count the same line twice", async () => {
    const { store, env } = device(server);
    store.setTickets({ t1: ticket(line("a", 2)) });
    env.loseAnswers = true;
    await store.sync();
    env.loseAnswers = false;
    await store.sync();
    expect(server.rows.get("t1")?.ticket).toEqual(ticket(line("a", 2)));
    expect(store.entry("t1")).toMatchObject({ rev: 1, dirty: false });
  });

  it("a line whose answer was lost and that was raised elsewhere meanwhile keeps the raise", async () => {
    const a = device(server);
    const b = device(server);
    a.store.setTickets({ t1: ticket(line("a", 2)) });
    a.env.loseAnswers = true;
    await a.store.sync();
    a.env.offline = true;
    await b.store.sync();
    b.store.setTickets({ t1: ticket(line("a", 4)) });
    await b.store.sync();
    a.env.offline = a.env.loseAnswers = false;
    a.store.setTickets({ t1: ticket(line("a", 3)) });
    await a.store.sync();
    expect(server.rows.get("t1")?.ticket).toEqual(ticket(line("a", 5)));
  });

  it("a close whose answer was lost keeps the units another device carried into a new visit", async () => {
    const a = device(server);
    const b = device(server);
    a.store.setTickets({ t1: ticket(line("a", 2)) });
    await a.store.sync();
    await b.store.sync();
    a.env.loseAnswers = true;
    a.store.closeTicket("t1");
    await a.store.sync();
    a.env.offline = true;
    // Raised on b before it learnt of the close: the raised unit stays as a new visit, under the line's id.
    b.env.clock = "2026-12-15T13:00:00.000Z";
    b.store.setTickets({ t1: ticket(line("a", 3)) });
    await b.store.sync();
    expect(server.rows.get("t1")?.ticket).toEqual({ openedAt: "2026-12-15T13:00:00.000Z", lines: [{ ...line("a", 1), id: expect.any(String) }] });
    a.env.offline = a.env.loseAnswers = false;
    await a.store.sync();
    expect(server.rows.get("t1")?.ticket).toEqual({ openedAt: "2026-12-15T13:00:00.000Z", lines: [{ ...line("a", 1), id: expect.any(String) }] });
    expect(a.store.getTickets()).toEqual(b.store.getTickets());
  });

  it("a store that nobody holds sends nothing", async () => {
    const { store, release } = device(server);
    release();
    store.setTickets({ t1: ticket(line("a")) });
    await store.sync();
    expect(server.requests).toEqual([]);
  });
});

describe("layout", () => {
  it("sends the layout first, then the tickets", async () => {
    const { store } = device(server);
    store.setZones(zones);
    store.setTickets({ t1: ticket(line("a")) });
    await store.sync();
    expect(server.requests.map((r) => r.method).filter((m) => m !== "GET")).toEqual(["PUT", "POST"]);
    expect(server.layout).toEqual({ revision: 1, zones });
  });

  it("a conflicting edit overwrites the server's layout on the next pass", async () => {
    server.layout = { revision: 4, zones: [] };
    const { store } = device(server);
    store.setZones(zones);
    store.sync(); // pull raises the revision; make the server move on before the push
    server.layout = { revision: 5, zones: [{ id: "other", name: "Salon", tables: [] }] };
    await store.sync();
    expect(server.layout).toEqual({ revision: 6, zones });
    expect(store.getZones()).toEqual(zones);
  });

  it("a layout taken over from the older key yields to the server's", async () => {
    server.layout = { revision: 2, zones: [{ id: "s", name: "Salon", tables: [] }] };
    const env = new TestDevice(server);
    env.storage.set("velmor-pos-zones:r1", JSON.stringify(zones));
    const store = new TableSyncStore("r1", env);
    store.hold();
    await store.sync();
    expect(store.getZones()).toEqual(server.layout.zones);
    expect(server.layout.revision).toBe(2);
  });

  it("a legacy layout on a server that never had one is sent", async () => {
    const env = new TestDevice(server);
    env.storage.set("velmor-pos-zones:r1", JSON.stringify(zones));
    const store = new TableSyncStore("r1", env);
    store.hold();
    await store.sync();
    expect(server.layout).toEqual({ revision: 1, zones });
  });
});

describe("retry", () => {
  it("backs off 4, 8, 16, then 30 seconds while offline, and catches up when back", async () => {
    vi.useFakeTimers();
    const { store, env } = device(server);
    env.offline = true;
    const attempts: number[] = [];
    const send = env.request.bind(env);
    env.request = (path, options) => {
      attempts.push(Date.now());
      return send(path, options);
    };
    const start = Date.now();
    store.setTickets({ t1: ticket(line("a")) });
    await vi.advanceTimersByTimeAsync(120_000);
    expect(attempts.map((t) => (t - start) / 1000)).toEqual([0, 4, 12, 28, 58, 88, 118]);
    env.offline = false;
    await vi.advanceTimersByTimeAsync(30_000);
    expect(store.pendingCount().count).toBe(0);
    expect(server.rows.get("t1")?.revision).toBe(1);
  });
});
