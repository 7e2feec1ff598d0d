// A table order end to end: a waiter on the waiter page (phone-sized Chromium)
// unlocks with a PIN, opens a table and orders two dishes with options and a
// note; six seconds later the kitchen computer (the desktop host, routed for
// "tableOrder") prints one kitchen ticket on a printer listening on TCP, and the
// main program's map shows the table "Dolu" with the count and total. Then the
// same with the server stopped: the ticket is kept on the phone and prints when
// the server is back.
// Run under the port-3001 lock: the host's pages call the built origin.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { randomBytes } from "node:crypto";
import { existsSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { apiUser, builtApiOrigin, dist, hostBinary, launchChromium, launchHost, startServer, stopped, waitFor } from "./support.mjs";
import { startVirtualPrinter } from "../ui/printing/tools/virtualPrinter.mjs";

const PASSWORD = `E2e-${randomBytes(9).toString("base64url")}`;
const OWNER = "owner@demo.velmor";
const GARSON = "garson@demo.velmor";
const PRINTER_ID = "mutfak-tcp";

let work;
let dbUrl;
let port;
let server;
let printer;
let browser;
let host;
let hostBrowser;
let hostPage;
let pins;

before(async () => {
  assert.ok(existsSync(hostBinary), `desktop host not built: ${hostBinary} (run make build)`);
  assert.ok(existsSync(join(dist, "index.html")), "interface not built (npm run build:ui)");
  work = mkdtempSync(join(tmpdir(), "velmor-order-entry-e2e-"));
  const origin = new URL(builtApiOrigin());
  assert.ok(origin.protocol === "http:" && ["127.0.0.1", "localhost"].includes(origin.hostname), `host built for ${origin.origin}`);
  dbUrl = `sqlite:${join(work, "velmor.db")}`;
  port = Number(origin.port || 80);
  server = await startServer({ databaseUrl: dbUrl, port });
  const output = server.cli(["seed-demo"], { VELMOR_DEMO_PASSWORD: PASSWORD });
  const pinOf = (role) => output.match(new RegExp(`${role}\\s.*personel pini: (\\d{4})`))?.[1];
  pins = { owner: pinOf("Yönetici"), garson: pinOf("Garson") };
  assert.ok(pins.owner && pins.garson, `no staff PINs in:\n${output}`);
  printer = await startVirtualPrinter({ host: "127.0.0.1", port: 0, outDir: join(work, "printer") });
  browser = await launchChromium();
});

after(async () => {
  await hostBrowser?.close().catch(() => {});
  await stopped(host);
  await browser?.close().catch(() => {});
  await printer?.close();
  await server?.stop();
  if (work) rmSync(work, { recursive: true, force: true });
});

async function startHost() {
  ({ child: host, browser: hostBrowser, page: hostPage } = await launchHost(join(work, "profile"), { COMPUTERNAME: "MUTFAK-PC" }));
}

async function login(page, email) {
  await page.getByPlaceholder("E-posta").waitFor({ timeout: 30_000 });
  await page.getByPlaceholder("E-posta").fill(email);
  await page.getByPlaceholder("Şifre", { exact: true }).fill(PASSWORD);
  await page.getByRole("button", { name: /Giriş Yap/ }).click();
  const choice = page.getByRole("heading", { name: "İşletme seçin" });
  const home = page.locator(".vp-home, .vp-waiter-shell");
  await home.or(choice).first().waitFor({ timeout: 30_000 });
  if (await choice.count()) {
    await page.getByRole("button", { name: /Demo Restoran/ }).click();
    const branches = page.getByLabel("Şubeler").getByRole("button");
    await branches.first().or(home).first().waitFor();
    if (await branches.count()) await branches.first().click();
  }
  await home.first().waitFor({ timeout: 30_000 });
}

async function unlock(page, pin) {
  await page.getByText("4 haneli pininizi girin.").waitFor();
  for (const digit of pin) await page.getByRole("button", { name: digit, exact: true }).click();
  await page.getByRole("button", { name: "Kapat" }).waitFor();
}

const mapCard = (page, name) => page.locator(".vp-map-card", { has: page.locator(".vp-map-name", { hasText: new RegExp(`^${name}$`) }) });
const productCard = (page, name) => page.locator(".vp-oe-card", { has: page.locator(".vp-oe-card-name", { hasText: new RegExp(`^${name}$`) }) });

test("a waiter's order on the phone prints one kitchen ticket on the kitchen computer, also after the server was down", { timeout: 300_000 }, async () => {
  const owner = await apiUser(server.origin, OWNER, PASSWORD);
  // The demo dining room is replaced by one hall with one table.
  const seeded = await owner.call("GET", "/auth/business/tables");
  const layout = await owner.call("PUT", "/auth/business/tables/layout", {
    revision: seeded.body.layout.revision,
    zones: [{ id: "z-salon", name: "Salon", tables: [{ id: "t-1", name: "Masa 1", active: true }] }],
  });
  assert.equal(layout.status, 200, JSON.stringify(layout.body));

  // The kitchen computer: logged in, its kitchen printer on TCP, routed for "tableOrder".
  await startHost();
  await login(hostPage, OWNER);
  const deviceId = await hostPage.evaluate(
    ({ restaurantId, port, printerId }) => {
      localStorage.setItem(
        `velmor-pos-printers:${restaurantId}`,
        JSON.stringify({
          printers: [{ id: printerId, name: "Ocak", connection: "network", address: "127.0.0.1", port, role: "kitchen", copies: 1, autoCut: true, openDrawer: false, enabled: true }],
        }),
      );
      window.dispatchEvent(new Event("velmor-settings-changed"));
      return localStorage.getItem("velmor-pos-device-id");
    },
    { restaurantId: owner.restaurantId, port: printer.port, printerId: PRINTER_ID },
  );
  assert.ok(deviceId, "the print agent gave the kitchen computer its id");
  await waitFor(async () => {
    const list = await owner.call("GET", "/auth/business/print/devices");
    return list.body?.devices?.some((d) => d.deviceId === deviceId && d.printers.some((p) => p.id === PRINTER_ID));
  }, "the kitchen computer's registration");
  const routing = await owner.call("GET", "/auth/business/print/routing");
  const saved = await owner.call("PUT", "/auth/business/print/routing", {
    revision: routing.body.revision,
    routing: { tableOrder: [{ deviceId, printerId: PRINTER_ID }], bill: [], package: [] },
  });
  assert.equal(saved.status, 200, JSON.stringify(saved.body));

  const phone = await browser.newContext({ viewport: { width: 390, height: 844 }, isMobile: true, hasTouch: true });
  const waiter = await phone.newPage();
  const main = await (await browser.newContext({ viewport: { width: 1280, height: 800 } })).newPage();
  try {
    // The waiter unlocks, opens the table and orders two dishes with options and a note.
    await waiter.goto(`${server.origin}/garson.html`);
    await login(waiter, GARSON);
    await unlock(waiter, pins.garson);
    await mapCard(waiter, "Masa 1").click();
    await productCard(waiter, "Adana Kebap").click();
    const dialog = waiter.getByRole("dialog", { name: "Ürün ekle" });
    await dialog.getByRole("button", { name: /1,5 Porsiyon/ }).click();
    await dialog.getByRole("button", { name: "Soğan" }).click();
    await dialog.getByPlaceholder("Örn. az pişmiş, soğansız… (mutfağa gider)").fill("acısız olsun");
    await dialog.getByRole("button", { name: /^Ekle · / }).click();
    await productCard(waiter, "Mercimek Çorbası").click();
    await waiter.getByRole("dialog", { name: "Ürün ekle" }).getByRole("button", { name: /Yarım/ }).click();
    await waiter.getByRole("dialog", { name: "Ürün ekle" }).getByRole("button", { name: /^Ekle · / }).click();
    await waiter.getByRole("button", { name: /Adisyon · 2 ürün/ }).waitFor();

    const [paper] = await printer.waitForJobs(1, 60_000);
    const text = paper.lines.join("\n");
    for (const expected of [/MUTFAK F/, /Salon \/ Masa 1/, /Adana Kebap/, /1,5 Porsiyon/, /Not: acısız olsun/, /Soğan olmasın/, /Mercimek/, /Yarım/]) {
      assert.match(text, expected);
    }

    // The main program's map: the table is taken, with its count and total.
    await main.goto(`${server.origin}/index.html`);
    await login(main, OWNER);
    await main.getByRole("button", { name: "Masa Takibi" }).click();
    await unlock(main, pins.owner);
    const busy = mapCard(main, "Masa 1");
    await busy.locator(".vp-map-pill", { hasText: "Dolu" }).waitFor({ timeout: 45_000 });
    await busy.getByText("2 Ürün").waitFor();
    await busy.getByText("₺655,00").waitFor();
    assert.equal(printer.jobs.length, 1, "one kitchen ticket for both dishes");

    // The server goes away; the waiter orders a dessert; the ticket waits on the phone.
    await server.stop();
    await productCard(waiter, "Künefe").click();
    await waiter.getByRole("button", { name: /Adisyon · 3 ürün/ }).waitFor();
    await waitFor(
      () => waiter.evaluate(() => Object.keys(localStorage).some((k) => k.startsWith("velmor-pos-kitchen-tickets:") && JSON.parse(localStorage.getItem(k)).length === 1)),
      "the kitchen ticket kept on the phone",
    );
    server = await startServer({ databaseUrl: dbUrl, port });
    const papers = await printer.waitForJobs(2, 120_000);
    assert.match(papers[1].lines.join("\n"), /Künefe/);
    await mapCard(main, "Masa 1").getByText("3 Ürün").waitFor({ timeout: 60_000 });
  } catch (error) {
    await waiter.screenshot({ path: join(tmpdir(), "velmor-order-entry-waiter.png") }).catch(() => {});
    await main.screenshot({ path: join(tmpdir(), "velmor-order-entry-main.png") }).catch(() => {});
    throw new Error(`${error.message}\n${host?.log?.() ?? ""}\n${server.child.log()}`);
  } finally {
    await phone.close();
  }
});
