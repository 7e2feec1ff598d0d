// Delivery orders at a busy counter, against the real server with the stand-in platform,
// which loses the connection on every second status change it is sent. The desktop
// program, restarted on its stored login, and a browser that plays sounds only after a
// gesture both announce a platform order; they approve it at the same moment; the
// desktop program prints it from the preview on a virtual printer and moves it on to
// delivered from the list; the platform has heard each change exactly once. Then a phone
// order for a new customer, recalled by "+90 …", and one created while the server is
// away, sent again once it is back: one order.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { randomBytes } from "node:crypto";
import { existsSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { apiUser, builtApiOrigin, dist, hostBinary, launchChromium, launchHost, startServer, waitFor } from "./support.mjs";
import { startVirtualPrinter } from "../ui/printing/tools/virtualPrinter.mjs";

const OWNER = { email: "owner@demo.velmor", password: `E2e-${randomBytes(9).toString("base64url")}` };
const STAND_IN = { VELMOR_PLATFORM_STAND_IN: "true", VELMOR_PLATFORM_STAND_IN_DROP: "alternate" };
const RECEIPT = "kasa-tcp";

let work;
let server;
let browser;
let printer;
let host;

async function startOn(port) {
  return startServer({ databaseUrl: `sqlite:${join(work, "velmor.db")}`, port, env: STAND_IN });
}

before(async () => {
  assert.ok(existsSync(hostBinary), `desktop host not built: ${hostBinary} (run make build)`);
  assert.ok(existsSync(join(dist, "index.html")), "interface not built (npm run build:ui)");
  const origin = new URL(builtApiOrigin());
  assert.ok(origin.protocol === "http:" && ["127.0.0.1", "localhost"].includes(origin.hostname), `host built for ${origin.origin}`);
  work = mkdtempSync(join(tmpdir(), "velmor-delivery-board-e2e-"));
  server = await startOn(Number(origin.port || 80));
  server.cli(["seed-demo"], { VELMOR_DEMO_EMAIL: OWNER.email, VELMOR_DEMO_PASSWORD: OWNER.password });
  printer = await startVirtualPrinter({ host: "127.0.0.1", port: 0, outDir: join(work, "printer") });
  browser = await launchChromium(["--autoplay-policy=user-gesture-required"]);
});

after(async () => {
  await host?.stop();
  await browser?.close().catch(() => {});
  await printer?.close();
  await server?.stop();
  if (work) rmSync(work, { recursive: true, force: true });
});

// Records each sound that really started playing, under the page's own autoplay rules.
function recordSounds() {
  window.__sounds = [];
  const play = HTMLMediaElement.prototype.play;
  HTMLMediaElement.prototype.play = function () {
    const started = play.call(this);
    if (!this.muted) started.then(() => window.__sounds.push(this.src), () => {});
    return started;
  };
}

async function login(page) {
  await page.getByPlaceholder("E-posta").fill(OWNER.email);
  await page.getByPlaceholder("Şifre", { exact: true }).fill(OWNER.password);
  await page.getByRole("button", { name: /Giriş Yap/ }).click();
  await page.getByRole("heading", { name: "İşletme seçin" }).waitFor();
  await page.getByRole("button", { name: /Demo Restoran/ }).click();
  const branch = page.getByLabel("Şubeler").getByRole("button").first();
  if (await branch.count()) await branch.click();
  await page.getByRole("button", { name: /Kasa İşlemleri/ }).waitFor();
}

/** A computer at the counter in the browser: logged in, on the home screen, its sounds recorded. */
async function counter() {
  const context = await browser.newContext({ viewport: { width: 1400, height: 900 } });
  await context.addInitScript(recordSounds);
  const page = await context.newPage();
  await page.goto(`${server.origin}/index.html`);
  await login(page);
  return { context, page };
}

/**
 * The desktop program at the counter, its receipt printer the virtual one: logged in
 * once, then started again and left untouched; it must come back on the home screen.
 */
async function desktopCounter() {
  const profile = join(work, "profile");
  const { restaurantId } = await apiUser(server.origin, OWNER.email, OWNER.password);
  host = await launchHost(profile, { COMPUTERNAME: "PAKET-PC" });
  await host.page.getByPlaceholder("E-posta").waitFor({ timeout: 30_000 });
  await login(host.page);
  await host.page.evaluate(
    ({ restaurantId, port, receipt }) => {
      const printers = [{ id: receipt, name: "Kasa", connection: "network", address: "127.0.0.1", port, role: "receipt", copies: 1, autoCut: true, openDrawer: false, enabled: true }];
      localStorage.setItem(`velmor-pos-printers:${restaurantId}`, JSON.stringify({ printers }));
    },
    { restaurantId, port: printer.port, receipt: RECEIPT },
  );
  await host.stop();
  host = await launchHost(profile, { COMPUTERNAME: "PAKET-PC" });
  await host.page.getByRole("button", { name: /Kasa İşlemleri/ }).waitFor({ timeout: 30_000 });
  assert.equal(await host.page.getByPlaceholder("E-posta").count(), 0);
  await host.page.evaluate(recordSounds);
  return host.page;
}

function received() {
  return server
    .cli(["platform-orders", "--received"], STAND_IN)
    .split("\n")
    .filter(Boolean)
    .map((line) => line.split("\t"));
}

test("a platform order is announced on both computers, approved by both at once, printed from the preview, delivered, and the platform hears each change once", { timeout: 400_000 }, async () => {
  const desk = await desktopCounter();
  const second = await counter();
  try {
    // Both watchers have had their first, silent look at the orders.
    await desk.waitForTimeout(1500);
    const added = server.cli(["platform-orders", "--count", "1"], STAND_IN);
    assert.match(added, /1 deneme platform siparişi eklendi/);

    const announced = (page) => page.getByRole("button", { name: /Yeni sipariş geldi/ });
    // A notification lives five seconds: the desktop program opens its own at once.
    await Promise.all([announced(desk).click({ timeout: 30_000 }), announced(second.page).waitFor({ timeout: 30_000 })]);
    for (const page of [desk, second.page]) await waitFor(() => page.evaluate(() => window.__sounds.length === 1), "the new-order sound");
    await desk.getByRole("heading", { name: "Paket Servis" }).waitFor();
    await desk.getByRole("button", { name: /^Onay Bekliyor/ }).waitFor();

    await second.page.getByRole("button", { name: "Paket Servis" }).click();
    for (const page of [desk, second.page]) await page.getByRole("button", { name: "Görüntüle" }).click();
    await Promise.all([desk, second.page].map((page) => page.getByRole("button", { name: "Onayla" }).click()));
    for (const page of [desk, second.page]) {
      const drawer = page.getByRole("dialog", { name: "Sipariş Detayı" });
      await drawer.getByText("Hazırlanıyor", { exact: true }).waitFor();
      assert.equal(await drawer.getByRole("alert").count(), 0);
      await drawer.getByRole("button", { name: "Pencereyi kapat" }).click();
    }

    // The desktop program prints the order from its preview on the counter's printer.
    await desk.getByRole("button", { name: "Fişi önizle" }).click();
    await desk.getByRole("button", { name: "Yazdır" }).click();
    await desk.getByText("Fiş yazıcıya gönderildi.").waitFor({ timeout: 60_000 });
    await desk.getByRole("button", { name: "Önizlemeyi kapat" }).click();
    const [paper] = await printer.waitForJobs(1, 60_000);
    const order = await second.page.evaluate(async () => {
      const answer = await fetch("/auth/business/packages", { credentials: "include", headers: { "x-velmor-pos": "1" } });
      return (await answer.json()).orders.find((o) => o.orderSource?.type !== "manual");
    });
    assert.ok(paper.lines.some((line) => line.includes(order.client.name)), paper.lines.join("\n"));

    // On from the list's status menu, up to delivered.
    for (const [from, to] of [["Hazırlanıyor", "Hazırlandı"], ["Hazırlandı", "Yolda"], ["Yolda", "Teslim Et"]]) {
      await desk.getByRole("button", { name: new RegExp(`^${from} \\d+ dk$`) }).click();
      await desk.getByRole("menuitem", { name: to }).click();
    }
    await desk.getByText("Arama veya platform filtresine uygun sipariş bulunamadı.").waitFor();

    await waitFor(() => received().length >= 4, "the platform taking all four changes", 600);
    assert.deepEqual(received().map(([, status]) => status), ["1", "2", "3", "4"], JSON.stringify(received()));
  } finally {
    await second.context.close();
  }
});

test("a phone order for a new customer, recalled by +90, and one sent again after the server came back", { timeout: 300_000 }, async () => {
  const { context, page } = await counter();
  try {
    await page.getByRole("button", { name: "Paket Servis" }).click();
    const dialog = page.getByRole("dialog", { name: "Müşteri ve Adres Bilgileri" });
    const order = async ({ phone, name, address }) => {
      await page.getByRole("button", { name: "Yeni Sipariş" }).click();
      await dialog.getByPlaceholder("05XX XXX XX XX").fill(phone);
      if (name !== undefined) await dialog.getByPlaceholder("Müşteri adı soyadı").fill(name);
      if (address !== undefined) await dialog.getByPlaceholder("Mahalle, cadde, sokak, bina, daire...").fill(address);
    };

    await order({ phone: "0532 444 55 66", name: "", address: "Moda Cad. 7" });
    await dialog.getByRole("button", { name: "Kaydet ve Devam Et" }).click();
    await dialog.getByText("Ad soyad girin.").waitFor();
    await dialog.getByPlaceholder("Müşteri adı soyadı").fill("Deniz Kaya");
    await dialog.getByRole("button", { name: "Kaydet ve Devam Et" }).click();
    await page.getByRole("button", { name: /Ezogelin Çorbası/ }).click();
    await page.getByRole("button", { name: "Siparişi Oluştur" }).click();
    await page.getByText("Sipariş oluşturuldu").waitFor();
    await page.getByRole("heading", { name: "Paket Servis" }).waitFor();

    await order({ phone: "+90 532 444 55 66" });
    assert.equal(await dialog.getByPlaceholder("Müşteri adı soyadı").inputValue(), "Deniz Kaya");
    await dialog.getByText("1 kayıtlı adres").waitFor();
    await dialog.getByRole("button", { name: "Kaydet ve Devam Et" }).click();
    await page.locator(".vp-customer-strip").getByText(/Moda Cad. 7/).waitFor();
    await page.getByRole("button", { name: /Ezogelin Çorbası/ }).click();

    const port = server.port;
    await server.stop();
    await page.getByRole("button", { name: "Siparişi Oluştur" }).click();
    await page.getByText("Sipariş veritabanına yazılamadı.").waitFor({ timeout: 60_000 });
    await page.getByText("1 ürün").waitFor();

    server = await startOn(port);
    await page.getByRole("button", { name: "Siparişi Oluştur" }).click();
    await page.getByText("Sipariş oluşturuldu").waitFor({ timeout: 60_000 });

    const manual = await page.evaluate(async () => {
      const answer = await fetch("/auth/business/packages", { credentials: "include", headers: { "x-velmor-pos": "1" } });
      return (await answer.json()).orders.filter((o) => o.orderSource?.type === "manual").map((o) => o.client?.name);
    });
    assert.deepEqual(manual, ["Deniz Kaya", "Deniz Kaya"]);
  } finally {
    await context.close();
  }
});
