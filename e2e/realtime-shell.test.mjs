// The main shell in Debian's Chromium with its realtime subscriptions, plus
// six more standing in for the shell's other subscribers: each connection
// starts on long-polling and must go over to WebSocket, and a REST call made
// while they connect must still be answered (held polls would otherwise fill
// the browser's six connections to the server).
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { randomBytes } from "node:crypto";
import { existsSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { dist, launchChromium, startServer, waitFor } from "./support.mjs";
import { clientScript, openSubscriptions, watchRealtime } from "./realtime-page.mjs";

const OWNER = { email: "owner@demo.velmor", password: `E2e-${randomBytes(9).toString("base64url")}` };
const EXTRA = 6;

let work;
let server;
let browser;

before(async () => {
  assert.ok(existsSync(join(dist, "index.html")), "interface not built (npm run build:ui)");
  work = mkdtempSync(join(tmpdir(), "velmor-realtime-shell-e2e-"));
  server = await startServer({ databaseUrl: `sqlite:${join(work, "velmor.db")}` });
  server.cli(["seed-demo"], { VELMOR_DEMO_EMAIL: OWNER.email, VELMOR_DEMO_PASSWORD: OWNER.password });
  browser = await launchChromium();
});

after(async () => {
  await browser?.close().catch(() => {});
  await server?.stop();
  if (work) rmSync(work, { recursive: true, force: true });
});

test("with the main shell open every realtime connection ends on WebSocket and REST calls are answered meanwhile", { timeout: 180_000 }, async () => {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  try {
    const page = await context.newPage();
    const realtime = watchRealtime(page);
    await page.goto(`${server.origin}/index.html`);
    await page.getByPlaceholder("E-posta").fill(OWNER.email);
    await page.getByPlaceholder("Şifre", { exact: true }).fill(OWNER.password);
    await page.getByRole("button", { name: /Giriş Yap/ }).click();
    await page.getByRole("heading", { name: "İşletme seçin" }).waitFor();
    await page.getByRole("button", { name: /Demo Restoran/ }).click();
    const branch = page.getByLabel("Şubeler").getByRole("button").first();
    if (await branch.count()) await branch.click();
    await page.getByRole("button", { name: /Kasa İşlemleri/ }).waitFor();

    // The shell's own subscriptions are connecting; six more join them, then a REST call.
    await page.addScriptTag({ content: clientScript() });
    const [, status] = await Promise.all([
      page.evaluate(openSubscriptions, { count: EXTRA, area: "packages" }),
      page.evaluate(async () => (await fetch("/auth/business/session", { credentials: "include", headers: { "x-velmor-pos": "1" } })).status),
    ]);
    assert.equal(status, 200);

    await waitFor(() => realtime.allUpgraded(EXTRA + 1), "every realtime connection on WebSocket", 600);
    const sessions = [...realtime.sessions.values()].filter((s) => s.opened !== null);
    assert.ok(sessions.length > EXTRA, `the shell opened no realtime connection of its own (${sessions.length})`);
    for (const session of sessions) assert.ok(session.upgraded !== null && session.closed === null, JSON.stringify(session));
  } finally {
    await context.close();
  }
});
