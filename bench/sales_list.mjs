// The server's share of opening a month of reports: GET /auth/business/reports/sales for
// "Bu Ay" (the first of the month 00:00 to today 23:59:59.999, Istanbul time) and for the
// whole 30 days of `demo-sales --generate 60000 --days 30`, timed from the request to the
// last byte, with and without gzip, on SQLite and (when VELMOR_TEST_POSTGRES_URL is set,
// e.g. under scripts/with-postgres.sh) on PostgreSQL. Prints p50 and max of RUNS requests.
//
//   node bench/sales_list.mjs [--sales 60000] [--days 30] [--runs 10]
//   scripts/with-postgres.sh node bench/sales_list.mjs
import { randomBytes } from "node:crypto";
import { mkdtempSync, rmSync } from "node:fs";
import { request } from "node:http";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { performance } from "node:perf_hooks";
import { parseArgs } from "node:util";
import { postgresUrl, startServer } from "../e2e/support.mjs";

const { values } = parseArgs({
  options: {
    sales: { type: "string", default: "60000" },
    days: { type: "string", default: "30" },
    runs: { type: "string", default: "10" },
  },
});
const RUNS = Number(values.runs);
const PASSWORD = `Bench-${randomBytes(9).toString("base64url")}`;
const DAY = 86_400_000;
const ISTANBUL = 3 * 3_600_000;

const quantile = (list, q) => [...list].sort((a, b) => a - b)[Math.min(list.length - 1, Math.floor(list.length * q))];

async function login(origin) {
  let cookie = "";
  const call = async (path, body) => {
    const response = await fetch(origin + path, {
      method: "POST",
      headers: { "content-type": "application/json", "x-velmor-pos": "1", cookie },
      body: JSON.stringify(body),
    });
    const jar = new Map(cookie ? cookie.split("; ").map((c) => c.split(/=(.*)/s).slice(0, 2)) : []);
    for (const c of response.headers.getSetCookie()) {
      const [name, value] = c.split(";")[0].split(/=(.*)/s);
      jar.set(name, value);
    }
    cookie = [...jar].map(([n, v]) => `${n}=${v}`).join("; ");
    return response.json();
  };
  const session = await call("/auth/business/login", { email: "owner@demo.velmor", password: PASSWORD, remember: true });
  const restaurant = session.restaurants[0];
  await call("/auth/business/context", { restaurantId: restaurant.id, branchId: restaurant.branches[0]?.id ?? null });
  return cookie;
}

// One GET, read to its last byte without decompressing: { ms, bytes, status }.
function timedGet(origin, path, cookie, gzip) {
  return new Promise((resolve, reject) => {
    const start = performance.now();
    const headers = { cookie, "x-velmor-pos": "1", "accept-encoding": gzip ? "gzip" : "identity" };
    const req = request(origin + path, { headers }, (res) => {
      let bytes = 0;
      res.on("data", (chunk) => (bytes += chunk.length));
      res.on("end", () => resolve({ ms: performance.now() - start, bytes, status: res.statusCode, encoding: res.headers["content-encoding"] }));
      res.on("error", reject);
    });
    req.on("error", reject);
    req.end();
  });
}

function periods(now) {
  const local = new Date(now + ISTANBUL);
  const todayStart = Math.floor((now + ISTANBUL) / DAY) * DAY - ISTANBUL;
  const monthStart = Date.UTC(local.getUTCFullYear(), local.getUTCMonth(), 1) - ISTANBUL;
  const end = todayStart + DAY - 1;
  const iso = (ms) => encodeURIComponent(new Date(ms).toISOString());
  return [
    ["Bu Ay", `/auth/business/reports/sales?from=${iso(monthStart)}&to=${iso(end)}`],
    [`${values.days} gün`, `/auth/business/reports/sales?from=${iso(todayStart - (Number(values.days) - 1) * DAY)}&to=${iso(end)}`],
  ];
}

async function measure(name, databaseUrl, cleanup) {
  const server = await startServer({ databaseUrl, env: { VELMOR_DEMO_SALES: "true" } });
  try {
    server.cli(["seed-demo"], { VELMOR_DEMO_PASSWORD: PASSWORD });
    const started = performance.now();
    const made = server.cli(["demo-sales", "--generate", values.sales, "--days", values.days, "--seed", "1"]);
    const generation = (performance.now() - started) / 1000;
    const cookie = await login(server.origin);
    console.log(`\n${name}: ${made.trim()} (${generation.toFixed(1)} s)`);
    console.log("| period | sales | gzip | p50 | max | bytes |");
    console.log("|---|---|---|---|---|---|");
    for (const [label, path] of periods(Date.now())) {
      const count = JSON.parse(await (await fetch(server.origin + path, { headers: { cookie, "x-velmor-pos": "1" } })).text()).sales.length;
      for (const gzip of [false, true]) {
        await timedGet(server.origin, path, cookie, gzip); // warm-up
        const runs = [];
        for (let i = 0; i < RUNS; i++) runs.push(await timedGet(server.origin, path, cookie, gzip));
        if (runs.some((r) => r.status !== 200 || (r.encoding === "gzip") !== gzip)) throw new Error(`${label}: ${JSON.stringify(runs[0])}`);
        const ms = runs.map((r) => r.ms);
        console.log(`| ${label} | ${count} | ${gzip ? "yes" : "no"} | ${quantile(ms, 0.5).toFixed(0)} ms | ${Math.max(...ms).toFixed(0)} ms | ${(runs[0].bytes / 1e6).toFixed(1)} MB |`);
      }
    }
  } catch (error) {
    console.error(server.child.log());
    throw error;
  } finally {
    await server.stop();
    cleanup();
  }
}

const dir = mkdtempSync(join(tmpdir(), "velmor-sales-bench-"));
await measure("SQLite", `sqlite:${join(dir, "bench.db")}`, () => rmSync(dir, { recursive: true, force: true }));
if (postgresUrl) await measure("PostgreSQL", postgresUrl, () => {});
else console.log("\nPostgreSQL: skipped (run under scripts/with-postgres.sh)");
