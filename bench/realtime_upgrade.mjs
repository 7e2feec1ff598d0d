// The main shell opening in Debian's Chromium against the real server: how
// long from the start of the page load until every realtime connection of the
// page is on WebSocket, and how long REST calls take meanwhile (a probe calls
// GET /auth/business/session every 100 ms for the first 5 s). Measured with
// the shell's own subscriptions, then with six more opened at page start the
// way the interface opens them (standing in for the shell's later subscribers).
//
//   node bench/realtime_upgrade.mjs [--rounds 5]
//   (VELMOR_BUILD_DIR selects the build folder; default "build")
import { randomBytes } from "node:crypto";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { performance } from "node:perf_hooks";
import { parseArgs } from "node:util";
import { setTimeout as sleep } from "node:timers/promises";
import { launchChromium, startServer, waitFor } from "../e2e/support.mjs";
import { clientScript, openSubscriptions, watchRealtime } from "../e2e/realtime-page.mjs";

const { values } = parseArgs({ options: { rounds: { type: "string", default: "5" } } });
const ROUNDS = Number(values.rounds);
const EXTRA = 6;
const OWNER = { email: "owner@demo.velmor", password: `Bench-${randomBytes(9).toString("base64url")}` };

function restProbe() {
  window.__velmorRest = [];
  const begin = performance.now();
  const tick = async () => {
    if (performance.now() - begin > 5000) return;
    const start = performance.now();
    await fetch("/auth/business/session", { credentials: "include", headers: { "x-velmor-pos": "1" } });
    window.__velmorRest.push(performance.now() - start);
    setTimeout(tick, 100);
  };
  tick();
}

const pick = (list, q) => [...list].sort((a, b) => a - b)[Math.min(list.length - 1, Math.floor(q * list.length))];

/** One page load of the shell; gives the connection count, the time to all upgraded and the REST latencies. */
async function load(context, expected) {
  const page = await context.newPage();
  const realtime = watchRealtime(page);
  const start = performance.now();
  await page.goto(`${origin}/index.html`);
  await page.getByRole("button", { name: /Kasa İşlemleri/ }).waitFor();
  if (expected === undefined) {
    await sleep(5000); // the shell alone: count what it opens once it is quiet
  } else {
    await waitFor(() => realtime.allUpgraded(expected), "every connection on WebSocket", 600);
  }
  const probing = 5500 - (performance.now() - start); // the probe's last call has come back
  if (probing > 0) await sleep(probing);
  const rest = await page.evaluate(() => window.__velmorRest);
  const sessions = [...realtime.sessions.values()].filter((s) => s.opened !== null);
  const upgraded = sessions.every((s) => s.upgraded !== null);
  const allUpgraded = upgraded && sessions.length > 0 ? Math.max(...sessions.map((s) => s.upgraded)) - start : NaN;
  const firstHandshake = Math.min(...sessions.map((s) => s.opened)) - start;
  const handshakeToUpgrade = upgraded ? Math.max(...sessions.map((s) => s.upgraded - s.opened)) : NaN;
  await page.close();
  return { count: sessions.length, upgraded, firstHandshake, allUpgraded, handshakeToUpgrade, rest };
}

const work = mkdtempSync(join(tmpdir(), "velmor-bench-upgrade-"));
const server = await startServer({ databaseUrl: `sqlite:${join(work, "velmor.db")}` });
const origin = server.origin;
const browser = await launchChromium();
try {
  server.cli(["seed-demo"], { VELMOR_DEMO_EMAIL: OWNER.email, VELMOR_DEMO_PASSWORD: OWNER.password });
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  await context.addInitScript(restProbe);
  // Log in and choose the restaurant once; every later load goes straight to the shell.
  const page = await context.newPage();
  await page.goto(`${origin}/index.html`);
  await page.getByPlaceholder("E-posta").fill(OWNER.email);
  await page.getByPlaceholder("Şifre", { exact: true }).fill(OWNER.password);
  await page.getByRole("button", { name: /Giriş Yap/ }).click();
  await page.getByRole("heading", { name: "İşletme seçin" }).waitFor();
  await page.getByRole("button", { name: /Demo Restoran/ }).click();
  const branch = page.getByLabel("Şubeler").getByRole("button").first();
  if (await branch.count()) await branch.click();
  await page.getByRole("button", { name: /Kasa İşlemleri/ }).waitFor();
  await page.close();

  const own = (await load(context)).count;
  const results = { shell: [], extra: [] };
  for (let round = 0; round < ROUNDS; round++) results.shell.push(await load(context, own));

  const extraContext = await browser.newContext({ viewport: { width: 1280, height: 800 }, storageState: await context.storageState() });
  await extraContext.addInitScript(restProbe);
  await extraContext.addInitScript({ content: clientScript() });
  await extraContext.addInitScript(
    `addEventListener("DOMContentLoaded", () => (${openSubscriptions})({ count: ${EXTRA}, area: "packages" }))`,
  );
  for (let round = 0; round < ROUNDS; round++) results.extra.push(await load(extraContext, own + EXTRA));

  console.log(`Chromium, main shell, ${ROUNDS} loads each (times from the start of the page load)`);
  console.log(
    `${"page".padEnd(34)} ${"connections".padStart(11)} ${"first handshake ms".padStart(19)} ${"all on WebSocket ms".padStart(20)} ${"slowest handshake→WebSocket ms".padStart(31)} ${"REST ms meanwhile".padStart(18)}`,
  );
  console.log(`${"".padEnd(46)} ${"median / max".padStart(19)} ${"median / max".padStart(20)} ${"median / max".padStart(31)} ${"p50 / max".padStart(18)}`);
  for (const [name, list] of [
    ["shell", results.shell],
    [`shell + ${EXTRA} more subscriptions`, results.extra],
  ]) {
    const both = (values, digits = 0) => `${pick(values, 0.5).toFixed(digits)} / ${Math.max(...values).toFixed(digits)}`;
    const rest = list.flatMap((r) => r.rest);
    console.log(
      `${name.padEnd(34)} ${String(list[0].count).padStart(11)} ${both(list.map((r) => r.firstHandshake)).padStart(19)} ${both(list.map((r) => r.allUpgraded)).padStart(20)} ${both(list.map((r) => r.handshakeToUpgrade)).padStart(31)} ${both(rest, 1).padStart(18)}`,
    );
  }
} finally {
  await browser.close().catch(() => {});
  await server.stop();
  rmSync(work, { recursive: true, force: true });
}
