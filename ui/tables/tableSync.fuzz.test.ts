// Seeded convergence fuzz against the in-memory stand-in of the table endpoints (the scenario
// and its checks live in convergenceFuzz.ts; tableSync.server.fuzz.test.ts runs them against
// the real server). VELMOR_FUZZ_SEEDS raises the number of seeds for a long run.

import { afterEach, beforeEach, describe, it, vi } from "vitest";
import { runConvergenceSeed, runOperationsSeed, runSeeds, type FuzzDevice } from "./convergenceFuzz";
import { TestDevice, TestTableServer } from "./testServer";
import { TableSyncStore } from "./tableSync";

const SEEDS = Number(process.env.VELMOR_FUZZ_SEEDS ?? 50);

function simulated(): { server: TestTableServer; devices: FuzzDevice[] } {
  const server = new TestTableServer();
  const devices = [0, 1, 2].map((i) => {
    const env = new TestDevice(server);
    env.clock = `2026-12-15T12:0${i}:00.000Z`;
    const store = new TableSyncStore("r1", env);
    store.hold();
    return { env, store };
  });
  return { server, devices };
}

const copyOf = (server: TestTableServer) => () => ({
  tickets: Object.fromEntries([...server.rows].map(([id, row]) => [id, row.ticket])),
  zones: server.layout.zones,
});

async function runSeed(seed: number, loseAnswers: boolean, twins = false): Promise<void> {
  const { server, devices } = simulated();
  await runConvergenceSeed(seed, loseAnswers, devices, copyOf(server), twins);
}

async function runOperations(seed: number, loseAnswers: boolean): Promise<void> {
  const { server, devices } = simulated();
  await runOperationsSeed(seed, loseAnswers, devices, copyOf(server));
}

describe("table sync convergence", () => {
  beforeEach(() => {
    vi.useFakeTimers();
  });
  afterEach(() => {
    vi.useRealTimers();
  });

  it("devices that only lose their connection converge and lose no ordered unit", async () => {
    await runSeeds(SEEDS, (seed) => runSeed(seed, false));
  }, 120_000);

  // A lost answer leaves the device's base behind the server: where another device changed
  // the same line meanwhile, a change may be counted twice, but never dropped.
  it("devices whose answers get lost converge and lose no ordered unit", async () => {
    await runSeeds(SEEDS, (seed) => runSeed(seed, true));
  }, 120_000);

  // Two waiters reacting to one guest: the same raise, unit taken off, deletion or note.
  it("devices that make the same change at once converge, and a unit taken off on both goes once", async () => {
    await runSeeds(SEEDS, (seed) => runSeed(seed, false, true));
    await runSeeds(SEEDS, (seed) => runSeed(seed, true, true));
  }, 240_000);

  // Moves, splits, quantities, deletions and payments on several devices at once.
  it("ticket operations converge, and every ordered unit ends on a ticket, in a sale or in a cancellation", async () => {
    await runSeeds(SEEDS, (seed) => runOperations(seed, false));
    await runSeeds(SEEDS, (seed) => runOperations(seed, true));
  }, 240_000);
});
