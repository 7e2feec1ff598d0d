// The shared print queue across computers: a browser submits a kitchen
// ticket for a table; the desktop host, whose network printer is routed for
// "tableOrder", claims it and prints it on a virtual printer listening on
// 127.0.0.1; the job reads "Basıldı" in the host's job list. A ticket
// submitted while the host is closed prints when it comes back. A platform
// order added by the stand-in prints on the computer routed for "package".
// Run under the port-3001 lock: the host's pages call the built origin.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { randomUUID } from "node:crypto";
import { existsSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { builtApiOrigin, hostBinary, launchChromium, launchHost, startServer, stopped, waitFor } from "./support.mjs";
import { startVirtualPrinter } from "../ui/printing/tools/virtualPrinter.mjs";

const OWNER = { email: "owner@demo.velmor", password: "Deneme-Sifre-2024" };
const PRINTER_ID = "mutfak-tcp";

let work;
let server;
let printer;
let browser;
let host;
let hostBrowser;
let hostPage;

async function startHost() {
  ({ child: host, browser: hostBrowser, page: hostPage } = await launchHost(join(work, "profile"), { COMPUTERNAME: "MUTFAK-PC" }));
}

async function stopHost() {
  await hostBrowser?.close().catch(() => {});
  hostBrowser = undefined;
  await stopped(host);
}

/** The owner's calls from a page of the server's origin in Chromium (cookies kept by the browser). */
async function browserUser() {
  const context = await browser.newContext();
  const page = await context.newPage();
  await page.goto(`${server.origin}/health`);
  const call = (method, path, body) =>
    page.evaluate(
      async ({ method, path, body }) => {
        const answer = await fetch(path, {
          method,
          credentials: "include",
          headers: { "content-type": "application/json", "x-velmor-pos": "1" },
          body: body === undefined ? undefined : JSON.stringify(body),
        });
        const text = await answer.text();
        return { status: answer.status, body: text ? JSON.parse(text) : null };
      },
      { method, path, body },
    );
  const login = await call("POST", "/auth/business/login", { ...OWNER, remember: true });
  assert.equal(login.status, 200, JSON.stringify(login.body));
  const restaurant = login.body.restaurants.find((r) => r.name === "Demo Restoran") ?? login.body.restaurants[0];
  const chosen = await call("POST", "/auth/business/context", { restaurantId: restaurant.id, branchId: restaurant.branches[0]?.id ?? null });
  assert.equal(chosen.status, 200, JSON.stringify(chosen.body));
  return { restaurantId: restaurant.id, call };
}

function kitchenTicket(table, dish) {
  const now = new Date().toISOString();
  return {
    title: `${table} · yeni sipariş`,
    siparis: {
      id: `${table}-${Date.now()}`,
      siparisNo: table,
      durum: "Yeni",
      siparisTarihi: now,
      platform: "Masa",
      kaynak: "Masa",
      siparisTuru: "Masa Siparişi",
      musteriAdi: "",
      adres: "",
      odemeTuru: "",
      indirim: 0,
      teslimatUcreti: 0,
      urunler: [{ id: "l1", ad: dish, adet: 2, birimFiyat: 185, secimler: [{ ad: "Acili", fiyat: 0 }], cikarilan: ["Sogan"] }],
    },
  };
}

before(async () => {
  assert.ok(existsSync(hostBinary), `desktop host not built: ${hostBinary} (run make build)`);
  work = mkdtempSync(join(tmpdir(), "velmor-print-queue-e2e-"));
  const origin = new URL(builtApiOrigin());
  assert.ok(origin.protocol === "http:" && ["127.0.0.1", "localhost"].includes(origin.hostname), `host built for ${origin.origin}`);
  server = await startServer({ databaseUrl: `sqlite:${join(work, "velmor.db")}`, port: Number(origin.port || 80) });
  server.cli(["seed-demo"], { VELMOR_DEMO_EMAIL: OWNER.email, VELMOR_DEMO_PASSWORD: OWNER.password });
  printer = await startVirtualPrinter({ host: "127.0.0.1", port: 0, outDir: join(work, "printer") });
  browser = await launchChromium();
});

after(async () => {
  await stopHost();
  await browser?.close().catch(() => {});
  await printer?.close();
  await server?.stop();
  if (work) rmSync(work, { recursive: true, force: true });
});

test("a table's kitchen ticket submitted in a browser prints on the desktop computer routed for it, also after it was closed; a platform order prints where package is routed", { timeout: 240_000 }, async () => {
  const user = await browserUser();
  await startHost();
  try {
    // Log in on the desktop computer and reach home: the print agent starts there.
    await hostPage.getByLabel("E-posta").waitFor({ timeout: 30_000 });
    await hostPage.getByLabel("E-posta").fill(OWNER.email);
    await hostPage.getByLabel("Şifre", { exact: true }).fill(OWNER.password);
    await hostPage.getByRole("button", { name: /Giriş Yap/ }).click();
    await hostPage.getByRole("heading", { name: "İşletme seçin" }).waitFor({ timeout: 30_000 });
    await hostPage.getByRole("button", { name: /Demo Restoran/ }).click();
    const branch = hostPage.getByLabel("Şubeler").getByRole("button").first();
    if (await branch.count()) await branch.click();
    await hostPage.getByRole("button", { name: /Kasa İşlemleri/ }).waitFor({ timeout: 30_000 });

    // This computer's kitchen printer is the virtual printer on TCP.
    const deviceId = await hostPage.evaluate(
      ({ restaurantId, port, printerId }) => {
        localStorage.setItem(
          `velmor-pos-printers:${restaurantId}`,
          JSON.stringify({
            printers: [
              { id: printerId, name: "Ocak", connection: "network", address: "127.0.0.1", port, role: "kitchen", copies: 1, autoCut: true, openDrawer: false, enabled: true },
            ],
          }),
        );
        window.dispatchEvent(new Event("velmor-settings-changed"));
        return localStorage.getItem("velmor-pos-device-id");
      },
      { restaurantId: user.restaurantId, port: printer.port, printerId: PRINTER_ID },
    );
    assert.ok(deviceId, "the agent gave this computer its id");

    // The registration reaches the back end; route "tableOrder" to that printer.
    const device = await waitFor(async () => {
      const list = await user.call("GET", "/auth/business/print/devices");
      return list.body?.devices?.find((d) => d.deviceId === deviceId && d.printers.some((p) => p.id === PRINTER_ID));
    }, "the desktop computer's registration");
    assert.equal(device.online, true);
    const routing = await user.call("GET", "/auth/business/print/routing");
    assert.equal(routing.status, 200);
    const saved = await user.call("PUT", "/auth/business/print/routing", {
      revision: routing.body.revision,
      routing: { tableOrder: [{ deviceId, printerId: PRINTER_ID }], bill: [], package: [] },
    });
    assert.ok(saved.status >= 200 && saved.status < 300, JSON.stringify(saved.body));

    // The browser submits; the desktop computer prints the kitchen layout.
    const first = await user.call("POST", "/auth/business/print/jobs", { event: "tableOrder", eventKey: randomUUID(), payload: kitchenTicket("Masa 7", "Adana Durum") });
    assert.ok(first.status >= 200 && first.status < 300, JSON.stringify(first.body));
    assert.equal(first.body.targets, 1);
    const [paper] = await printer.waitForJobs(1, 60_000);
    const text = paper.lines.join("\n");
    assert.match(text, /MUTFAK F/);
    assert.match(text, /Masa 7/);
    assert.match(text, /Adana Durum/);

    // The job list of the printer settings screen shows it printed.
    await waitFor(async () => (await user.call("GET", "/auth/business/print/jobs")).body.jobs.some((j) => j.status === "done"), "the job reported done");
    await hostPage.getByRole("button", { name: "Ayarlar" }).click();
    await hostPage.getByRole("button", { name: "Yazıcı", exact: true }).click();
    const jobs = hostPage.getByRole("region", { name: "Son Yazdırma İşleri" });
    await jobs.getByText("Masa 7 · yeni sipariş · Masa siparişi").waitFor({ timeout: 30_000 });
    await jobs.getByText("Basıldı").first().waitFor({ timeout: 30_000 });
    assert.match(await jobs.getByRole("listitem").first().innerText(), /MUTFAK-PC · Ocak/);

    // Closed computer: the job waits in the queue and prints when it is back.
    await stopHost();
    const second = await user.call("POST", "/auth/business/print/jobs", { event: "tableOrder", eventKey: randomUUID(), payload: kitchenTicket("Masa 9", "Lahmacun") });
    assert.equal(second.body.targets, 1);
    const waiting = await user.call("GET", "/auth/business/print/jobs");
    assert.ok(waiting.body.jobs.some((j) => j.title === "Masa 9 · yeni sipariş" && j.status === "pending"), JSON.stringify(waiting.body));
    await startHost();
    const papers = await printer.waitForJobs(2, 90_000);
    assert.match(papers[1].lines.join("\n"), /Masa 9/);
    await waitFor(
      async () => (await user.call("GET", "/auth/business/print/jobs")).body.jobs.every((j) => j.status === "done"),
      "both jobs reported done",
    );

    // Delivery orders: the server itself queues a "package" job for a new platform order.
    const current = await user.call("GET", "/auth/business/print/routing");
    const withPackage = await user.call("PUT", "/auth/business/print/routing", {
      revision: current.body.revision,
      routing: { ...current.body.routing, package: [{ deviceId, printerId: PRINTER_ID }] },
    });
    assert.ok(withPackage.status >= 200 && withPackage.status < 300, JSON.stringify(withPackage.body));
    server.cli(["platform-orders", "--count", "1"], { VELMOR_PLATFORM_STAND_IN: "true", VELMOR_DEMO_EMAIL: OWNER.email });
    const packages = await user.call("GET", "/auth/business/packages");
    assert.equal(packages.status, 200, JSON.stringify(packages.body));
    const [order] = packages.body.orders;
    assert.ok(order, JSON.stringify(packages.body));
    const delivered = await printer.waitForJobs(3, 90_000);
    const deliveryText = delivered[2].lines.join("\n");
    assert.match(deliveryText, new RegExp(String(order.orderNumber ?? order.siparisNo)));
    assert.match(deliveryText, /Getir|Trendyol|Yemeksepeti|Migros/);
    await waitFor(
      async () => (await user.call("GET", "/auth/business/print/jobs")).body.jobs.some((j) => j.event === "package" && j.status === "done"),
      "the package job reported done",
    );
  } catch (error) {
    await hostPage?.screenshot({ path: join(tmpdir(), "velmor-print-queue-failure.png") }).catch(() => {});
    throw new Error(`${error.message}\n${host?.log?.() ?? ""}\n${server.child.log()}`);
  }
});
