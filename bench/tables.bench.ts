// Table sync cost: one three-way merge of a 20-line ticket changed on both devices,
// and one pull of 500 tables with 20 lines each (the 15-second sync of a busy evening):
// parsing the answer, normalising every ticket, writing the whole store to storage.
// The server is an in-process stand-in that answers a prepared text, so only the
// interface's work is measured.
//
// Run from the repository root: npx vitest bench --run --config ui/vite.config.ts --dir bench tables
import { bench, describe } from "vitest";
import type { ApiAnswer } from "../ui/core/api";
import { mergeTickets } from "../ui/tables/merge";
import { TableSyncStore, type TableSyncEnv } from "../ui/tables/tableSync";
import type { Ticket, TicketLine } from "../ui/tables/ticket";

const TABLES = 500;
const LINES = 20;

function line(table: number, n: number, over: Partial<TicketLine> = {}): TicketLine {
  return {
    id: `t${table}-l${n}`,
    productId: `p${n % 40}`,
    name: `Ürün ${n}`,
    portionId: n % 3 === 0 ? "tam" : null,
    portionName: n % 3 === 0 ? "Tam" : "",
    unitPrice: 45 + n * 2.5,
    qty: 1 + (n % 3),
    removed: n % 4 === 0 ? ["soğan"] : [],
    sideProductId: null,
    sideName: "",
    addedBy: "Ayşe Kaya",
    addedAt: "2026-12-15T19:00:00.000Z",
    ...(n % 5 === 0 ? { note: "az pişmiş" } : {}),
    ...over,
  };
}

function ticket(table: number, lines: TicketLine[] = Array.from({ length: LINES }, (_, n) => line(table, n))): Ticket {
  return { openedAt: "2026-12-15T19:00:00.000Z", lines, guests: 4, openedBy: "Ayşe Kaya" };
}

// Both devices changed the ticket since they last agreed: here two lines were added and one
// quantity raised, there three lines were added, one note changed and one line taken off.
const base = ticket(1);
const local = ticket(1, [
  ...base.lines.map((l, n) => (n === 2 ? { ...l, qty: l.qty + 1 } : l)),
  line(1, 100),
  line(1, 101),
]);
const remote = ticket(1, [
  ...base.lines.filter((_, n) => n !== 7).map((l, n) => (n === 5 ? { ...l, note: "acısız" } : l)),
  line(1, 200),
  line(1, 201),
  line(1, 202),
]);

const layout = {
  revision: 3,
  zones: Array.from({ length: 5 }, (_, z) => ({
    id: `z${z}`,
    name: `Alan ${z + 1}`,
    tables: Array.from({ length: TABLES / 5 }, (_, t) => ({ id: `t${z * 100 + t}`, name: `Alan ${z + 1} ${t + 1}`, active: true })),
  })),
};
const pullText = JSON.stringify({
  tickets: Array.from({ length: TABLES }, (_, t) => ({ tableId: `t${t}`, revision: 7, ticket: ticket(t) })),
  layout,
});

/** A device whose every GET is answered with the prepared 500-table text; storage kept in memory. */
function device(): TableSyncEnv {
  const storage = new Map<string, string>();
  return {
    request: async (): Promise<ApiAnswer> => ({ status: 200, ok: true, headers: new Headers(), text: pullText }),
    readText: (key) => storage.get(key) ?? null,
    writeJson: (key, value) => {
      storage.set(key, JSON.stringify(value));
    },
    now: () => "2026-12-15T20:00:00.000Z",
  };
}

function syncedStore(): TableSyncStore {
  const store = new TableSyncStore("bench", device());
  store.hold();
  return store;
}

const steady = syncedStore();
await steady.sync();

describe(`table sync, ${TABLES} tables × ${LINES} lines`, () => {
  bench("mergeTickets (both sides changed a 20-line ticket)", () => {
    mergeTickets(base, local, remote, "2026-12-15T20:00:00.000Z");
  });

  bench("first pull into an empty store", async () => {
    await syncedStore().sync();
  });

  bench("pull with every table already in step", async () => {
    await steady.sync();
  });
});
