// The real desktop host, started headless, against the real server: the
// built-in pages load from velmor://app with the bridge in place, and a
// business user logs in and reaches home. Attached through the host's remote
// debugging port (Chromium 102: playwright-core with noDefaults).
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, rmSync, existsSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
import { chromium } from "playwright-core";
import { builtApiOrigin, hostBinary, launchHost, startServer, stopped, waitFor } from "./support.mjs";

const DEMO_PASSWORD = "Deneme-Sifre-2024";

let work;
let server;
let host;
let browser;
let page;

async function startHost(env = {}) {
  const launched = await launchHost(join(work, "profile"), { COMPUTERNAME: "  KASA-1  ", ...env });
  ({ child: host, browser, page } = launched);
  host.debugPort = launched.debugPort;
}

async function stopHost() {
  await browser?.close().catch(() => {});
  browser = undefined;
  await stopped(host);
}

before(async () => {
  assert.ok(existsSync(hostBinary), `desktop host not built: ${hostBinary} (run make build)`);
  work = mkdtempSync(join(tmpdir(), "velmor-host-e2e-"));
});

after(async () => {
  await stopHost();
  await server?.stop();
  if (work) rmSync(work, { recursive: true, force: true });
});

test("the host serves the built-in pages with the bridge before any script runs", async () => {
  await startHost();
  try {
    assert.equal(await page.evaluate(() => location.origin), "velmor://app");
    const seen = await page.evaluate(async () => {
      const host = window.__VELMOR_HOST__;
      return {
        marker: window.__VELMOR_DESKTOP__,
        bridge: Object.keys(host).sort(),
        channelHidden: typeof window.QWebChannel === "undefined",
        hostname: await host.invoke("device_hostname", "{}"),
        hostnameNoArgs: await host.invoke("device_hostname"),
        unknown: await host.invoke("Device_Hostname", "{}").then(() => "resolved", (e) => e),
        badArgs: await host.invoke("device_hostname", "[1]").then(() => "resolved", (e) => e),
        badPort: await host.invoke("print_raw", JSON.stringify({ connection: "network", address: "127.0.0.1", port: 70000, data: [27] })).then(
          () => "resolved",
          (e) => e,
        ),
        statusEvent: await new Promise((resolve) => {
          const id = host.listen("callerid:status", (payload) => {
            host.unlisten(id);
            resolve(JSON.parse(payload));
          });
          host.invoke("callerid_start", "{}").then(() => host.invoke("callerid_stop", "{}"));
        }),
        policy: document.querySelector('meta[http-equiv="Content-Security-Policy"]')?.getAttribute("content") ?? "",
        size: [window.innerWidth, window.innerHeight],
      };
    });
    assert.deepEqual(seen.marker, { version: "0.1.0" });
    assert.deepEqual(seen.bridge, ["invoke", "listen", "setFullscreen", "setTitle", "unlisten"]);
    assert.ok(seen.channelHidden, "QWebChannel stays out of the page's globals");
    assert.equal(seen.hostname, '"KASA-1"');
    assert.equal(seen.hostnameNoArgs, '"KASA-1"');
    assert.equal(typeof seen.unknown, "string");
    assert.match(seen.unknown, /Device_Hostname/);
    assert.match(seen.badArgs, /device_hostname/);
    assert.equal(typeof seen.badPort, "string");
    assert.match(seen.badPort, /print_raw/);
    assert.match(seen.badPort, /port/);
    assert.equal(typeof seen.statusEvent.listening, "boolean", "host events reach listeners");
    assert.match(seen.policy, /default-src 'self'/);
    assert.match(seen.policy, /connect-src [^;]*http:\/\/127\.0\.0\.1:3001|connect-src 'self' https?:\/\//);
    assert.deepEqual(seen.size, [1280, 800]);

    // The page's module and style sheets came from the built-in files with
    // the right types, so the interface rendered something.
    await waitFor(() => page.evaluate(() => document.getElementById("root")?.childElementCount > 0), "the interface to render");

    // Unknown paths fall back to the main page; the waiter page has its own path.
    await page.goto("velmor://app/garson");
    assert.equal(await page.title(), "Garson Girişi");
    await page.goto("velmor://app/no/such/page");
    assert.equal(await page.title().then((t) => t.startsWith("VELMOR POS")), true);
    assert.deepEqual(await page.evaluate(() => window.__VELMOR_DESKTOP__), { version: "0.1.0" });

    // Another origin never replaces the built-in page (it would open in the system browser).
    await page.evaluate(() => {
      window.location.href = "http://127.0.0.1:9/elsewhere";
    });
    await sleep(500);
    assert.equal(await page.evaluate(() => location.origin), "velmor://app");

    // A call made as the page starts is answered (queued until the channel is up).
    await page.addInitScript(() => {
      window.__early = {};
      const call = () => (window.__early.hostname = window.__VELMOR_HOST__.invoke("device_hostname", "{}"));
      if (window.__VELMOR_HOST__) call();
      else setTimeout(call, 0);
    });
    await page.reload();
    assert.equal(await page.evaluate(() => window.__early.hostname), '"KASA-1"');
  } finally {
    await stopHost();
  }
});

test("a crashed page is started again in the same window", async () => {
  await startHost({ VELMOR_PROFILE_DIR: join(work, "profile-crash") });
  try {
    await page.evaluate(() => (window.__beforeCrash = true));
    const cdp = await page.context().newCDPSession(page);
    await cdp.send("Page.crash").catch(() => {}); // answers "Target crashed"
    await browser.close();
    // The crashed target stays unusable for this client; attach again.
    browser = await chromium.connectOverCDP(`http://127.0.0.1:${host.debugPort}`, { noDefaults: true });
    const reloaded = await waitFor(async () => {
      const candidate = browser.contexts()[0]?.pages()[0];
      const state = await candidate?.evaluate(() => ({
        fresh: window.__beforeCrash === undefined,
        desktop: !!window.__VELMOR_DESKTOP__ && !!window.__VELMOR_HOST__,
        origin: location.origin,
      }));
      return state?.fresh && state;
    }, "the page to come back");
    assert.deepEqual(reloaded, { fresh: true, desktop: true, origin: "velmor://app" });
  } finally {
    await stopHost();
  }
});

// The host's pages talk to the back-end origin fixed when it was built.
async function serverAtBuiltOrigin() {
  const origin = new URL(builtApiOrigin());
  assert.ok(
    origin.protocol === "http:" && ["127.0.0.1", "localhost"].includes(origin.hostname),
    `the host was built for ${origin.origin}; this test starts a loopback server only`,
  );
  server = await startServer({ databaseUrl: `sqlite:${join(work, "velmor.db")}`, port: Number(origin.port || 80) });
  server.cli(["seed-demo"], { VELMOR_DEMO_PASSWORD: DEMO_PASSWORD });
}

test("in the host, a business user logs in against the server and reaches home", async () => {
  await serverAtBuiltOrigin();
  await startHost({ VELMOR_PROFILE_DIR: join(work, "profile-login") });
  try {
    const email = page.getByLabel("E-posta");
    await email.waitFor({ timeout: 30_000 });
    await email.fill("owner@demo.velmor");
    await page.getByLabel("Şifre", { exact: true }).fill(DEMO_PASSWORD);
    await page.getByRole("button", { name: /Giriş Yap/ }).click();

    // The demo restaurant has two branches: the choice screen asks for one.
    await page.getByRole("heading", { name: "İşletme seçin" }).waitFor({ timeout: 30_000 });
    await page.getByRole("button", { name: /Demo Restoran/ }).click();
    await page.getByLabel("Şubeler").getByRole("button").first().click();

    await page.getByRole("button", { name: /Kasa İşlemleri/ }).waitFor({ timeout: 30_000 });
    assert.equal(await page.getByText("Bağlantı Kuruldu").count(), 1);
    // The login cookies reached the page through the persistent profile.
    const session = await page.evaluate(async (api) => {
      const answer = await fetch(`${api}/auth/business/session`, { credentials: "include" });
      return answer.status;
    }, builtApiOrigin());
    assert.equal(session, 200);

    // Closing and starting the program again keeps the login: the profile is on disk.
    await stopHost();
    await startHost({ VELMOR_PROFILE_DIR: join(work, "profile-login") });
    await page.getByRole("button", { name: /Kasa İşlemleri/ }).waitFor({ timeout: 30_000 });
  } catch (error) {
    await page.screenshot({ path: join(tmpdir(), "velmor-host-login-failure.png") }).catch(() => {});
    throw new Error(`${error.message}\n${host.log()}\n${server.child.log()}`);
  } finally {
    await stopHost();
    await server.stop();
  }
});
