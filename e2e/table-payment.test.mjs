// Taking a table's money end to end: a waiter orders on the phone and the kitchen
// ticket prints; the cashier on the desktop host gives a discount in "Masa Detayı"
// and prints the bill; a mixed payment with a cash part of 0 is refused and records
// nothing; "40,50" pressed twice frees the table on the waiter's map and books one
// sale that adds up; and a payment taken while the server is down becomes one sale
// once it is back.
// Run under the port-3001 lock: the host's pages call the built origin.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { randomBytes, randomUUID } from "node:crypto";
import { existsSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { apiUser, builtApiOrigin, dist, hostBinary, launchChromium, launchHost, startServer, stopped, waitFor } from "./support.mjs";
import { startVirtualPrinter } from "../ui/printing/tools/virtualPrinter.mjs";

const PASSWORD = `E2e-${randomBytes(9).toString("base64url")}`;
const OWNER = "owner@demo.velmor";
const GARSON = "garson@demo.velmor";
const KITCHEN = "mutfak-tcp";
const RECEIPT = "kasa-tcp";

let work;
let dbUrl;
let port;
let server;
let printer;
let browser;
let host;
let hostBrowser;
let cashier;
let pins;

before(async () => {
  assert.ok(existsSync(hostBinary), `desktop host not built: ${hostBinary} (run make build)`);
  assert.ok(existsSync(join(dist, "index.html")), "interface not built (npm run build:ui)");
  work = mkdtempSync(join(tmpdir(), "velmor-table-payment-e2e-"));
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

async function typePin(page, pin) {
  await page.getByText("4 haneli pininizi girin.").waitFor();
  for (const digit of pin) await page.getByRole("button", { name: digit, exact: true }).click();
}

const mapCard = (page, name) => page.locator(".vp-map-card", { has: page.locator(".vp-map-name", { hasText: new RegExp(`^${name}$`) }) });
const productCard = (page, name) => page.locator(".vp-oe-card", { has: page.locator(".vp-oe-card-name", { hasText: new RegExp(`^${name}$`) }) });
const deskCard = (page, name) => page.locator(".vp-desk-card", { has: page.locator("strong", { hasText: new RegExp(`^${name}$`) }) });

const ALL_TIME = `from=${encodeURIComponent("2000-01-01T00:00:00.000Z")}&to=${encodeURIComponent("2100-01-01T00:00:00.000Z")}`;

async function sales(owner) {
  const answer = await owner.call("GET", `/auth/business/reports/sales?${ALL_TIME}`);
  assert.equal(answer.status, 200, JSON.stringify(answer.body));
  return answer.body.sales;
}

/** A sale adds up: lines to the gross, and the payments to the gross less the discount. */
function assertAddsUp(sale, grossMinor, discountMinor) {
  assert.equal(sale.grossMinor, grossMinor);
  assert.equal(sale.discountMinor, discountMinor);
  assert.equal(sale.lines.reduce((sum, l) => sum + l.lineMinor, 0), grossMinor);
  assert.equal(sale.payments.reduce((sum, p) => sum + p.amountMinor, 0), grossMinor - discountMinor);
}

async function orderOn(waiter, table, dishes) {
  await mapCard(waiter, table).click();
  for (const dish of dishes) await productCard(waiter, dish).click();
  await waiter.getByRole("button", { name: new RegExp(`Adisyon · ${dishes.length} ürün`) }).waitFor();
  await waiter.getByRole("button", { name: "Masalar", exact: true }).click();
}

test("a table paid at the cash desk is booked once, also when the server was down", { timeout: 400_000 }, async () => {
  const owner = await apiUser(server.origin, OWNER, PASSWORD);
  const seeded = await owner.call("GET", "/auth/business/tables");
  const layout = await owner.call("PUT", "/auth/business/tables/layout", {
    revision: seeded.body.layout.revision,
    zones: [{ id: "z-salon", name: "Salon", tables: [{ id: "t-1", name: "Masa 1", active: true }, { id: "t-2", name: "Masa 2", active: true }] }],
  });
  assert.equal(layout.status, 200, JSON.stringify(layout.body));
  const opened = await owner.call("POST", "/auth/business/cash/open", { openingAmount: "100.00", requestId: randomUUID() });
  assert.equal(opened.status, 200, JSON.stringify(opened.body));

  // The cash desk computer: its kitchen and receipt printers on TCP, routed for orders and bills.
  ({ child: host, browser: hostBrowser, page: cashier } = await launchHost(join(work, "profile"), { COMPUTERNAME: "KASA-PC" }));
  await login(cashier, OWNER);
  const deviceId = await cashier.evaluate(
    ({ restaurantId, port, kitchen, receipt }) => {
      const printerOn = (id, name, role) => ({ id, name, connection: "network", address: "127.0.0.1", port, role, copies: 1, autoCut: true, openDrawer: false, enabled: true });
      localStorage.setItem(`velmor-pos-printers:${restaurantId}`, JSON.stringify({ printers: [printerOn(kitchen, "Ocak", "kitchen"), printerOn(receipt, "Kasa", "receipt")] }));
      // "Karma" is offered at the tables on this computer.
      localStorage.setItem(`velmor-pos-payment-settings:${restaurantId}`, JSON.stringify({ table: [4, 5, 32], quick: [4, 5], package: [4] }));
      window.dispatchEvent(new Event("velmor-settings-changed"));
      return localStorage.getItem("velmor-pos-device-id");
    },
    { restaurantId: owner.restaurantId, port: printer.port, kitchen: KITCHEN, receipt: RECEIPT },
  );
  await waitFor(async () => {
    const list = await owner.call("GET", "/auth/business/print/devices");
    return list.body?.devices?.some((d) => d.deviceId === deviceId && d.printers.length === 2);
  }, "the cash desk computer's registration");
  const routing = await owner.call("GET", "/auth/business/print/routing");
  const routed = await owner.call("PUT", "/auth/business/print/routing", {
    revision: routing.body.revision,
    routing: { tableOrder: [{ deviceId, printerId: KITCHEN }], bill: [{ deviceId, printerId: RECEIPT }], package: [] },
  });
  assert.equal(routed.status, 200, JSON.stringify(routed.body));

  const phone = await browser.newContext({ viewport: { width: 390, height: 844 }, isMobile: true, hasTouch: true });
  const waiter = await phone.newPage();
  try {
    // 1. The waiter orders on both tables; the kitchen tickets print.
    await waiter.goto(`${server.origin}/garson.html`);
    await login(waiter, GARSON);
    await typePin(waiter, pins.garson);
    await orderOn(waiter, "Masa 1", ["Künefe", "Ayran", "Ayran"]);
    await orderOn(waiter, "Masa 2", ["Ayran"]);
    const kitchen = await printer.waitForJobs(2, 90_000);
    const first = kitchen.map((job) => job.lines.join("\n")).find((text) => /Masa 1/.test(text));
    assert.ok(first && /Künefe/.test(first) && /Ayran/.test(first), kitchen.map((j) => j.lines.join("\n")).join("\n---\n"));

    // 2. The cashier opens "Kasa Yönetimi", gives a discount of 10 and prints the bill.
    await cashier.getByRole("button", { name: "Kasa Yönetimi" }).click();
    await typePin(cashier, pins.owner);
    await deskCard(cashier, "Masa 1").waitFor({ timeout: 45_000 });
    await deskCard(cashier, "Masa 2").waitFor({ timeout: 45_000 });
    // The demo's open tickets sat on tables the new layout removed: still listed, to be paid.
    assert.ok((await deskCard(cashier, "Silinmiş masa").count()) > 0);
    await deskCard(cashier, "Masa 1").click();
    await cashier.getByRole("button", { name: "Masa Detayı" }).click();
    const details = cashier.getByRole("dialog", { name: "Masa Detayı" });
    await details.getByLabel("İndirim").fill("10");
    await details.getByRole("button", { name: "Kaydet" }).click();
    const dueText = async () => (await cashier.locator(".vp-desk-total").textContent()).replace(/\s+/g, " ");
    await waitFor(async () => /Genel Toplam ₺290,00/.test(await dueText()), "the discounted amount due");
    await cashier.getByRole("button", { name: "Adisyon Yazdır" }).click();
    await cashier.getByText("Adisyon yazıcıya gönderildi.").waitFor();
    const papers = await printer.waitForJobs(3, 60_000);
    const bill = papers[2].lines.join("\n");
    assert.match(bill, /Masa 1/);
    assert.match(bill, /Künefe/);

    const ticketOf = (list, tableId) => list.find((entry) => entry.tableId === tableId)?.ticket;
    const tickets = await waitFor(async () => {
      const answer = await owner.call("GET", "/auth/business/tables");
      return ticketOf(answer.body.tickets, "t-1")?.discount === 10 ? answer.body.tickets : null;
    }, "the discount on the server");
    const grossOf = (tableId) => ticketOf(tickets, tableId).lines.reduce((sum, l) => sum + Math.round(l.unitPrice * 100) * l.qty, 0);
    const gross1 = grossOf("t-1");

    // 3. "Karma" with a cash part of 0: the notice, and nothing recorded.
    await cashier.getByRole("radio", { name: "Karma" }).click();
    await cashier.getByPlaceholder("0,00").fill("0");
    await cashier.getByRole("button", { name: "Ödeme Al" }).click();
    await cashier.getByText("Karma ödemede nakit tutarı 0 ile toplam arasında olmalı.").waitFor();
    assert.deepEqual(await sales(owner), []);

    // 4. "40,50" pressed twice: the table is free on the waiter's map, and one sale adds up.
    await cashier.getByPlaceholder("0,00").fill("40,50");
    await cashier.getByRole("button", { name: "Ödeme Al" }).evaluate((button) => {
      button.click();
      button.click();
    });
    await cashier.getByText("Ödeme alındı", { exact: true }).waitFor();
    await mapCard(waiter, "Masa 1").locator(".vp-map-pill", { hasText: "Boş" }).waitFor({ timeout: 45_000 });
    const [sale] = await sales(owner);
    assert.equal((await sales(owner)).length, 1);
    assert.equal(sale.tableName, "Salon / Masa 1");
    assertAddsUp(sale, gross1, 1000);
    assert.deepEqual(
      sale.payments.map((p) => [p.methodId, p.amountMinor]),
      [[4, 4050], [5, gross1 - 1000 - 4050]],
    );
    const drawer = await owner.call("GET", "/auth/business/cash");
    assert.equal(drawer.body.session.salesMinor, 4050);

    // 5. With the server stopped, the second table is paid in cash; the sale is queued and booked once after the restart.
    const gross2 = grossOf("t-2");
    await server.stop();
    await deskCard(cashier, "Masa 2").click();
    await cashier.getByRole("radio", { name: "Nakit" }).click();
    await cashier.getByRole("button", { name: "Ödeme Al" }).click();
    await cashier.getByText("Ödeme alındı · internet gelince gönderilecek").waitFor({ timeout: 30_000 });
    await waitFor(async () => (await deskCard(cashier, "Masa 2").count()) === 0, "the second table free at the cash desk");
    server = await startServer({ databaseUrl: dbUrl, port });
    const afterRestart = await waitFor(async () => {
      const list = await sales(owner);
      return list.length >= 2 ? list : null;
    }, "the queued sale on the server", 600);
    assert.equal(afterRestart.length, 2);
    const queued = afterRestart.find((s) => s.tableName === "Salon / Masa 2");
    assert.ok(queued, JSON.stringify(afterRestart));
    assertAddsUp(queued, gross2, 0);
    await mapCard(waiter, "Masa 2").locator(".vp-map-pill", { hasText: "Boş" }).waitFor({ timeout: 60_000 });
    await waitFor(
      () => cashier.evaluate(() => Object.keys(localStorage).filter((k) => k.startsWith("velmor-pos-outbox:")).every((k) => JSON.parse(localStorage.getItem(k)).pending.length === 0)),
      "the outbox emptied",
    );
    assert.equal((await sales(owner)).length, 2);
  } catch (error) {
    await waiter.screenshot({ path: join(tmpdir(), "velmor-table-payment-waiter.png") }).catch(() => {});
    await cashier.screenshot({ path: join(tmpdir(), "velmor-table-payment-cashier.png") }).catch(() => {});
    throw new Error(`${error.stack}\n${host?.log?.() ?? ""}\n${server.child.log()}`);
  } finally {
    await phone.close();
  }
});
