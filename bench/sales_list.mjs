// The server's share of opening a month of reports: GET /auth/business/reports/sales and
// GET /auth/business/reports/summary (the figures of "Genel Rapor") for "Bu Ay" (the first
// of the month 00:00 to today 23:59:59.999, Istanbul time) and for the whole 30 days of
// `demo-sales --generate 60000 --days 30`, timed from the request to the last byte, with
// and without gzip; then, in Chromium on the built interface (ui/dist), the click on
// "Bu Ay" in "Genel Rapor" until its figures are drawn. On SQLite and (when
// VELMOR_TEST_POSTGRES_URL is set, e.g. under scripts/with-postgres.sh) on PostgreSQL.
// Prints p50 and max of RUNS requests or clicks.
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
import { launchChromium, postgresUrl, startServer } from "../e2e/support.mjs";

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
    ["Bu Ay", `from=${iso(monthStart)}&to=${iso(end)}`],
    [`${values.days} gün`, `from=${iso(todayStart - (Number(values.days) - 1) * DAY)}&to=${iso(end)}`],
  ];
}

async function timedRuns(label, origin, path, cookie, gzip) {
  await timedGet(origin, path, cookie, gzip); // warm-up
  const runs = [];
  for (let i = 0; i < RUNS; i++) runs.push(await timedGet(origin, path, cookie, gzip));
  if (runs.some((r) => r.status !== 200 || (r.encoding === "gzip") !== gzip)) throw new Error(`${label}: ${JSON.stringify(runs[0])}`);
  const ms = runs.map((r) => r.ms);
  return { p50: quantile(ms, 0.5), max: Math.max(...ms), bytes: runs[0].bytes };
}

const size = (bytes) => (bytes >= 1e6 ? `${(bytes / 1e6).toFixed(1)} MB` : `${(bytes / 1e3).toFixed(1)} kB`);

// "Bu Ay" clicked in "Genel Rapor" of a fresh page each time (nothing cached) until its cards are drawn.
async function monthInChromium(origin) {
  const browser = await launchChromium();
  try {
    const context = await browser.newContext({ viewport: { width: 1400, height: 900 }, timezoneId: "Europe/Istanbul" });
    const first = await context.newPage();
    await first.goto(`${origin}/index.html`);
    await first.getByPlaceholder("E-posta").fill("owner@demo.velmor");
    await first.getByPlaceholder("Şifre", { exact: true }).fill(PASSWORD);
    await first.getByRole("button", { name: /Giriş Yap/ }).click();
    await first.getByRole("heading", { name: "İşletme seçin" }).waitFor();
    await first.getByRole("button", { name: /Demo/ }).first().click();
    await first.getByLabel("Şubeler").getByRole("button").first().click();
    await first.getByRole("button", { name: /Raporlar/ }).waitFor();
    await first.close();
    const times = [];
    for (let i = 0; i <= RUNS; i++) {
      const page = await context.newPage();
      await page.goto(`${origin}/index.html`);
      await page.getByRole("button", { name: /Raporlar/ }).click();
      await page.locator(".vp-report-card strong").first().waitFor();
      const start = await page.evaluate(() => performance.now());
      await page.getByRole("button", { name: "Bu Ay" }).click();
      await page.waitForFunction(() => !document.querySelector(".vp-report-state") && document.querySelector(".vp-report-card strong"), null, { polling: "raf", timeout: 60_000 });
      const end = await page.evaluate(() => performance.now());
      if (i > 0) times.push(end - start); // the first is the warm-up
      await page.close();
    }
    return { p50: quantile(times, 0.5), max: Math.max(...times) };
  } finally {
    await browser.close();
  }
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
    console.log("| call | period | sales | gzip | p50 | max | bytes |");
    console.log("|---|---|---|---|---|---|---|");
    for (const [label, query] of periods(Date.now())) {
      const list = `/auth/business/reports/sales?${query}`;
      const count = JSON.parse(await (await fetch(server.origin + list, { headers: { cookie, "x-velmor-pos": "1" } })).text()).sales.length;
      for (const [call, path] of [["sales", list], ["summary", `/auth/business/reports/summary?${query}`]])
        for (const gzip of [false, true]) {
          const r = await timedRuns(label, server.origin, path, cookie, gzip);
          console.log(`| ${call} | ${label} | ${count} | ${gzip ? "yes" : "no"} | ${r.p50.toFixed(0)} ms | ${r.max.toFixed(0)} ms | ${size(r.bytes)} |`);
        }
    }
    const month = await monthInChromium(server.origin);
    console.log(`\n"Bu Ay" → "Genel Rapor" figures in Chromium: p50 ${month.p50.toFixed(0)} ms, max ${month.max.toFixed(0)} ms`);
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
