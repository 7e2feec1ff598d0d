// Ticket writes while PINs are being checked. A waiter's device writes table tickets one
// after another (the latency every guest's order waits for); meanwhile LOOPERS other login
// sessions unlock with a correct PIN as fast as the server lets them (each unlock is one
// Argon2 check). Prints the ticket write's median and p95 without and with the loop, and
// how many unlocks the loop got through.
//
//   node bench/unlock_contention.mjs [--writes 200] [--loopers 3]
//   (VELMOR_BUILD_DIR selects the build folder; default "build")
import { randomBytes } from "node:crypto";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { performance } from "node:perf_hooks";
import { parseArgs } from "node:util";
import { apiUser, serverBinary, startServer } from "../e2e/support.mjs";

const { values } = parseArgs({
  options: { writes: { type: "string", default: "200" }, loopers: { type: "string", default: "3" } },
});
const WRITES = Number(values.writes);
const LOOPERS = Number(values.loopers);
const OWNER = "owner@demo.velmor";
const WAITER = "garson@demo.velmor";
const PASSWORD = `Bench-${randomBytes(9).toString("base64url")}`;

const quantile = (list, q) => [...list].sort((a, b) => a - b)[Math.min(list.length - 1, Math.floor(list.length * q))];

function ticket(i) {
  return {
    openedAt: new Date().toISOString(),
    openedBy: "Garson",
    lines: [{ id: `l-${i}`, productId: "p1", name: "Ayran", portionId: null, portionName: "", unitPrice: 25, qty: 1 + (i % 5), removed: [], sideProductId: null, sideName: "" }],
  };
}

async function writeTickets(waiter, tableId) {
  const times = [];
  let revision = 0;
  for (let i = 0; i < WRITES; i++) {
    const start = performance.now();
    const answer = await waiter.call("POST", "/auth/business/tables/tickets", { changes: [{ tableId, baseRevision: revision, ticket: ticket(i) }] });
    times.push(performance.now() - start);
    if (answer.status !== 200) throw new Error(`ticket write ${answer.status}: ${JSON.stringify(answer.body)}`);
    revision = answer.body.applied[0].revision;
  }
  return times;
}

const dir = mkdtempSync(join(tmpdir(), "velmor-unlock-bench-"));
const server = await startServer({ databaseUrl: `sqlite:${join(dir, "bench.db")}` });
try {
  server.cli(["seed-demo"], { VELMOR_DEMO_PASSWORD: PASSWORD });
  const owner = await apiUser(server.origin, OWNER, PASSWORD);
  const setPin = await owner.call("POST", "/auth/business/staff/pin", { pin: "1357" });
  if (setPin.status !== 200) throw new Error(`owner PIN: ${setPin.status}`);
  const layout = await owner.call("PUT", "/auth/business/tables/layout", {
    revision: 0,
    zones: [{ id: "z1", name: "Salon", tables: ["t1", "t2", "t3"].map((id, i) => ({ id, name: String(i + 1), active: true })) }],
  });
  if (layout.status !== 200) throw new Error(`layout: ${layout.status}`);
  const waiter = await apiUser(server.origin, WAITER, PASSWORD);

  await writeTickets(waiter, "t1"); // warm-up
  const quiet = await writeTickets(waiter, "t2");

  let running = true;
  const started = performance.now();
  const outcomes = new Map();
  const loopers = await Promise.all(Array.from({ length: LOOPERS }, () => apiUser(server.origin, OWNER, PASSWORD)));
  const loops = loopers.map(async (session) => {
    while (running) {
      let status;
      try {
        status = (await session.call("POST", "/auth/business/staff/unlock", { pin: "1357" })).status;
      } catch (error) {
        status = `${error.cause?.code ?? error.message} after ${((performance.now() - started) / 1000).toFixed(1)} s`;
      }
      outcomes.set(status, (outcomes.get(status) ?? 0) + 1);
    }
  });
  const busy = await writeTickets(waiter, "t3").finally(() => (running = false));
  const seconds = (performance.now() - started) / 1000;
  running = false;
  await Promise.all(loops);

  const row = (label, list) => `| ${label} | ${quantile(list, 0.5).toFixed(1)} ms | ${quantile(list, 0.95).toFixed(1)} ms |`;
  console.log(`velmor-server: ${serverBinary}`);
  console.log(`${WRITES} ticket writes each; ${LOOPERS} sessions looping unlocks during the second run (${seconds.toFixed(1)} s)`);
  console.log("| ticket write | median | p95 |");
  console.log("|---|---|---|");
  console.log(row("no unlocks", quiet));
  console.log(row("during the unlock loop", busy));
  console.log(`unlock answers during the loop: ${[...outcomes].map(([s, n]) => `${n} × ${s}`).join(", ")}`);
} catch (error) {
  console.error(server.child.log());
  throw error;
} finally {
  await server.stop();
  rmSync(dir, { recursive: true, force: true });
}
