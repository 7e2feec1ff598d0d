// Cold start of the desktop program against Debian's Chromium, side by side in
// one run under Xvfb: five fresh starts each (a new profile every time), the
// time from starting the process to the first paint and to the login heading
// painted (Element Timing), then the memory after logging in on the home
// screen: PSS of the process and all its children (the web engine's helpers).
// Chromium loads the same built files from the real server; the program has
// them built in.
//
// Run from the repository root after `make build`: node bench/cold_start.mjs
import { spawn } from "node:child_process";
import { mkdtempSync, readFileSync, readdirSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { chromium } from "playwright-core";
import { builtApiOrigin, freePort, hostBinary, startServer, stopped, waitFor } from "../e2e/support.mjs";

const RUNS = Number(process.env.COLD_START_RUNS ?? 5);
const PASSWORD = "Deneme-Sifre-2024";
const work = mkdtempSync(join(tmpdir(), "velmor-cold-start-"));

function children(pid) {
  const all = [];
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, "utf8");
      const parent = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      all.push([Number(entry), parent]);
    } catch {
      /* gone */
    }
  }
  const tree = [pid];
  for (let i = 0; i < tree.length; i++) for (const [child, parent] of all) if (parent === tree[i]) tree.push(child);
  return tree;
}

function pssMiB(pid) {
  let kib = 0;
  for (const p of children(pid)) {
    try {
      const match = readFileSync(`/proc/${p}/smaps_rollup`, "utf8").match(/^Pss:\s+(\d+) kB/m);
      if (match) kib += Number(match[1]);
    } catch {
      /* gone */
    }
  }
  return kib / 1024;
}

/** One fresh start: { firstPaint, heading, pss } in ms and MiB. */
async function oneStart(kind, display, origin) {
  const port = await freePort();
  const profile = mkdtempSync(join(work, `${kind}-`));
  const env = { ...process.env, DISPLAY: display };
  const started = Date.now();
  const child =
    kind === "host"
      ? spawn(hostBinary, [], {
          env: { ...env, QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${port}`, VELMOR_PROFILE_DIR: profile, QTWEBENGINE_DISABLE_SANDBOX: "1" },
          stdio: "ignore",
        })
      : spawn(
          "/usr/lib/chromium/chromium",
          [`--remote-debugging-port=${port}`, `--user-data-dir=${profile}`, "--no-sandbox", "--no-first-run", "--disable-sync",
            "--disable-component-update", "--disable-background-networking", "--window-size=1280,800", `--app=${origin}/index.html`],
          { env, stdio: "ignore" },
        );
  try {
    const endpoint = `http://127.0.0.1:${port}`;
    await waitFor(async () => (await fetch(`${endpoint}/json/version`)).ok, `${kind} debugging port`, 600);
    const browser = await chromium.connectOverCDP(endpoint, { noDefaults: true });
    const page = await waitFor(() => browser.contexts()[0]?.pages().find((p) => /index\.html/.test(p.url())), `${kind} page`, 600);
    const times = await waitFor(
      () =>
        page.evaluate(
          () =>
            // Element Timing entries are only kept for a buffered observer.
            new Promise((resolve) => {
              const observer = new PerformanceObserver((list) => {
                const heading = list.getEntries().find((e) => e.identifier === "login-heading");
                const paint = performance.getEntriesByName("first-paint")[0];
                observer.disconnect();
                resolve(heading && paint ? { origin: performance.timeOrigin, firstPaint: paint.startTime, heading: heading.renderTime } : null);
              });
              observer.observe({ type: "element", buffered: true });
              setTimeout(() => resolve(null), 200);
            }),
        ),
      `${kind} login heading`,
      600,
    );
    await page.getByLabel("E-posta").fill("owner@demo.velmor");
    await page.getByLabel("Şifre", { exact: true }).fill(PASSWORD);
    await page.getByRole("button", { name: /Giriş Yap/ }).click();
    await page.getByRole("button", { name: /Demo Restoran/ }).click({ timeout: 30_000 });
    await page.getByLabel("Şubeler").getByRole("button").first().click();
    await page.getByRole("button", { name: /Kasa İşlemleri/ }).waitFor({ timeout: 30_000 });
    await browser.close().catch(() => {});
    // Let the home screen settle before reading the memory.
    await new Promise((done) => setTimeout(done, 2000));
    return {
      firstPaint: times.origin + times.firstPaint - started,
      heading: times.origin + times.heading - started,
      pss: pssMiB(child.pid),
    };
  } finally {
    await stopped(child);
  }
}

const median = (list) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];

const xvfbDisplay = `:${90 + (process.pid % 9)}`;
const xvfb = spawn("Xvfb", [xvfbDisplay, "-screen", "0", "1280x800x24", "-nolisten", "tcp"], { stdio: "ignore" });
const origin = new URL(builtApiOrigin());
const server = await startServer({ databaseUrl: `sqlite:${join(work, "velmor.db")}`, port: Number(origin.port || 80) });
server.cli(["seed-demo"], { VELMOR_DEMO_PASSWORD: PASSWORD });
try {
  const results = { host: [], chromium: [] };
  for (let run = 0; run < RUNS; run++) {
    for (const kind of ["host", "chromium"]) {
      const result = await oneStart(kind, xvfbDisplay, server.origin);
      results[kind].push(result);
      console.log(`${kind} #${run + 1}: first paint ${result.firstPaint.toFixed(0)} ms, login heading ${result.heading.toFixed(0)} ms, PSS ${result.pss.toFixed(0)} MiB`);
    }
  }
  const summary = (kind) => ({
    firstPaint: median(results[kind].map((r) => r.firstPaint)),
    heading: median(results[kind].map((r) => r.heading)),
    pss: median(results[kind].map((r) => r.pss)),
  });
  const host = summary("host");
  const browser = summary("chromium");
  console.log(`\nmedian of ${RUNS}: | | first paint | login heading | PSS after login |`);
  console.log(`| desktop program | ${host.firstPaint.toFixed(0)} ms | ${host.heading.toFixed(0)} ms | ${host.pss.toFixed(0)} MiB |`);
  console.log(`| Chromium | ${browser.firstPaint.toFixed(0)} ms | ${browser.heading.toFixed(0)} ms | ${browser.pss.toFixed(0)} MiB |`);
  console.log(`| ratio | ×${(host.firstPaint / browser.firstPaint).toFixed(2)} | ×${(host.heading / browser.heading).toFixed(2)} | ×${(host.pss / browser.pss).toFixed(2)} |`);
} finally {
  await server.stop();
  xvfb.kill();
  rmSync(work, { recursive: true, force: true });
}
