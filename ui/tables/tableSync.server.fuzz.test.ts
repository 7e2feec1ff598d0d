// @vitest-environment node
// The table sync convergence fuzz against the real server: the same scenario and checks as
// tableSync.fuzz.test.ts, with each device logged in on its own session to a velmor-server on
// a temporary SQLite database. Each seed starts from the server's tables closed and its layout
// emptied, read by every device. VELMOR_FUZZ_SEEDS raises the number of seeds for a long run.

import { randomBytes } from "node:crypto";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, it, vi } from "vitest";
import { NetworkFailure, type ApiAnswer, type RequestOptions } from "../core/api";
import { runConvergenceSeed, runOperationsSeed, runSeeds, type FuzzDevice, type ServerCopy } from "./convergenceFuzz";
import { SimulatedDevice } from "./testServer";
import { TableSyncStore } from "./tableSync";
import { startServer, type StartedServer } from "../../e2e/support.mjs";

// The shared test setup clears localStorage after each test; the node environment has none.
if (!("localStorage" in globalThis)) vi.stubGlobal("localStorage", { clear: () => undefined });

const SEEDS = Number(process.env.VELMOR_FUZZ_SEEDS ?? 50);
const EMAIL = "owner@demo.velmor";
const PASSWORD = randomBytes(12).toString("hex");

/** A logged-in session with its own cookie jar; the link a device's store talks through. */
class ServerLink extends SimulatedDevice {
  private readonly cookies = new Map<string, string>();

  constructor(
    private readonly origin: string,
    clock: string,
  ) {
    super();
    this.clock = clock;
  }

  /** Straight to the server, whatever the connection switches say. */
  async call(path: string, options: RequestOptions = {}): Promise<ApiAnswer> {
    const cookie = [...this.cookies].map(([name, value]) => `${name}=${value}`).join("; ");
    const response = await fetch(this.origin + path, {
      method: options.method ?? "GET",
      headers: { "content-type": "application/json", "x-velmor-pos": "1", cookie },
      body: options.body,
      signal: AbortSignal.timeout(options.timeoutMs ?? 20_000),
    });
    for (const set of response.headers.getSetCookie()) {
      const [name, value] = set.split(";")[0].split(/=(.*)/s);
      this.cookies.set(name, value);
    }
    return { status: response.status, ok: response.ok, headers: response.headers, text: await response.text() };
  }

  async login(): Promise<string> {
    const login = await this.call("/auth/business/login", { method: "POST", body: JSON.stringify({ email: EMAIL, password: PASSWORD, remember: true }) });
    if (login.status !== 200) throw new Error(`login failed: ${login.status} ${login.text}`);
    const restaurant = (JSON.parse(login.text) as { restaurants: Array<{ id: string; branches: Array<{ id: string }> }> }).restaurants[0];
    const context = await this.call("/auth/business/context", {
      method: "POST",
      body: JSON.stringify({ restaurantId: restaurant.id, branchId: restaurant.branches[0]?.id ?? null }),
    });
    if (context.status !== 200) throw new Error(`context failed: ${context.status} ${context.text}`);
    return restaurant.id;
  }

  async tables(): Promise<{ tickets: Array<{ tableId: string; revision: number; ticket: unknown }>; layout: { revision: number; zones: unknown } }> {
    const answer = await this.call("/auth/business/tables");
    if (!answer.ok) throw new Error(`tables failed: ${answer.status} ${answer.text}`);
    return JSON.parse(answer.text);
  }

  protected async reach(path: string, options: RequestOptions): Promise<ApiAnswer> {
    try {
      return await this.call(path, options);
    } catch {
      throw new NetworkFailure("transport");
    }
  }
}

let server: StartedServer | null = null;
let dataDir = "";
let restaurantId = "";
let links: ServerLink[] = [];

beforeAll(async () => {
  dataDir = mkdtempSync(join(tmpdir(), "velmor-tablefuzz-"));
  server = await startServer({ databaseUrl: `sqlite:${join(dataDir, "velmor.db")}`, env: { VELMOR_DEMO_PASSWORD: PASSWORD } });
  server.cli(["seed-demo"]);
  links = [0, 1, 2].map((i) => new ServerLink(server!.origin, `2026-12-15T12:0${i}:00.000Z`));
  for (const link of links) restaurantId = await link.login();
}, 60_000);

afterAll(async () => {
  await server?.stop();
  if (dataDir) rmSync(dataDir, { recursive: true, force: true });
});

/** Closes every table and empties the layout, so a seed starts from the same state. */
async function clearTables(link: ServerLink): Promise<void> {
  const current = await link.tables();
  const changes = current.tickets.filter((t) => t.ticket !== null).map((t) => ({ tableId: t.tableId, baseRevision: t.revision, ticket: null }));
  if (changes.length > 0) {
    const cleared = await link.call("/auth/business/tables/tickets", { method: "POST", body: JSON.stringify({ changes }) });
    if (!cleared.ok) throw new Error(`clearing tables failed: ${cleared.status} ${cleared.text}`);
  }
  const layout = await link.call("/auth/business/tables/layout", { method: "PUT", body: JSON.stringify({ revision: current.layout.revision, zones: [] }) });
  if (!layout.ok) throw new Error(`clearing the layout failed: ${layout.status} ${layout.text}`);
}

type Scenario = (seed: number, loseAnswers: boolean, devices: FuzzDevice[], serverCopy: () => Promise<ServerCopy>) => Promise<void>;

async function runSeed(seed: number, loseAnswers: boolean, scenario: Scenario = runConvergenceSeed): Promise<void> {
  await clearTables(links[0]);
  const devices: FuzzDevice[] = links.map((link) => {
    link.storage.clear();
    link.offline = false;
    link.loseAnswers = false;
    const store = new TableSyncStore(restaurantId, link);
    store.hold();
    return { env: link, store };
  });
  for (const device of devices) await device.store.sync();
  try {
    await scenario(seed, loseAnswers, devices, async () => {
      const copy = await links[0].tables();
      return { tickets: Object.fromEntries(copy.tickets.map((t) => [t.tableId, t.ticket])), zones: copy.layout.zones };
    });
  } finally {
    // A retry left scheduled from an offline spell must not reach into the next seed.
    for (const device of devices) device.store.dispose();
  }
}

describe("table sync convergence on the real server", () => {
  it("devices that only lose their connection converge and lose no ordered unit", async () => {
    await runSeeds(SEEDS, (seed) => runSeed(seed, false));
  }, 600_000);

  it("devices whose answers get lost converge and lose no ordered unit", async () => {
    await runSeeds(SEEDS, (seed) => runSeed(seed, true));
  }, 600_000);

  it("ticket operations converge, and every ordered unit ends on a ticket, in a sale or in a cancellation", async () => {
    await runSeeds(SEEDS, (seed) => runSeed(seed, false, runOperationsSeed));
    await runSeeds(SEEDS, (seed) => runSeed(seed, true, runOperationsSeed));
  }, 1_200_000);
});
