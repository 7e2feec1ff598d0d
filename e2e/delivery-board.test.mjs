// Delivery orders at a busy counter, in Debian's Chromium against the real server with
// the stand-in platform, which loses the connection on every second status change it is
// sent: a platform order arrives and is announced, two computers approve it at the same
// moment, one moves it on to delivered from the list, and the platform has heard each
// change exactly once. Then a phone order for a new customer, recalled by "+90 …", and
// one created while the server is away, sent again once it is back: one order.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { randomBytes } from "node:crypto";
import { existsSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { dist, launchChromium, startServer, waitFor } from "./support.mjs";

const OWNER = { email: "owner@demo.velmor", password: `E2e-${randomBytes(9).toString("base64url")}` };
const STAND_IN = { VELMOR_PLATFORM_STAND_IN: "true", VELMOR_PLATFORM_STAND_IN_DROP: "alternate" };

let work;
let server;
let browser;

async function startOn(port) {
  return startServer({ databaseUrl: `sqlite:${join(work, "velmor.db")}`, port, env: STAND_IN });
}

before(async () => {
  assert.ok(existsSync(join(dist, "index.html")), "interface not built (npm run build:ui)");
  work = mkdtempSync(join(tmpdir(), "velmor-delivery-board-e2e-"));
  server = await startOn();
  server.cli(["seed-demo"], { VELMOR_DEMO_EMAIL: OWNER.email, VELMOR_DEMO_PASSWORD: OWNER.password });
  browser = await launchChromium();
});

after(async () => {
  await browser?.close().catch(() => {});
  await server?.stop();
  if (work) rmSync(work, { recursive: true, force: true });
});

/** A computer at the counter: logged in, on the home screen, with the sounds it played recorded. */
async function counter() {
  const context = await browser.newContext({ viewport: { width: 1400, height: 900 } });
  await context.addInitScript(() => {
    window.__sounds = [];
    const play = HTMLMediaElement.prototype.play;
    HTMLMediaElement.prototype.play = function () {
      if (!this.muted) window.__sounds.push(this.src);
      return play.call(this);
    };
  });
  const page = await context.newPage();
  await page.goto(`${server.origin}/index.html`);
  await page.getByPlaceholder("E-posta").fill(OWNER.email);
  await page.getByPlaceholder("Şifre", { exact: true }).fill(OWNER.password);
  await page.getByRole("button", { name: /Giriş Yap/ }).click();
  await page.getByRole("heading", { name: "İşletme seçin" }).waitFor();
  await page.getByRole("button", { name: /Demo Restoran/ }).click();
  const branch = page.getByLabel("Şubeler").getByRole("button").first();
  if (await branch.count()) await branch.click();
  await page.getByRole("button", { name: /Kasa İşlemleri/ }).waitFor();
  return { context, page };
}

function received() {
  return server
    .cli(["platform-orders", "--received"], STAND_IN)
    .split("\n")
    .filter(Boolean)
    .map((line) => line.split("\t"));
}

test("a platform order is announced, approved by two computers at once, delivered, and the platform hears each change once", { timeout: 300_000 }, async () => {
  const first = await counter();
  const second = await counter();
  try {
    // Both watchers have had their first, silent look at the orders.
    await first.page.waitForTimeout(1500);
    const added = server.cli(["platform-orders", "--count", "1"], STAND_IN);
    assert.match(added, /1 deneme platform siparişi eklendi/);

    const toast = first.page.getByRole("button", { name: /Yeni sipariş geldi/ });
    await toast.waitFor({ timeout: 30_000 });
    assert.equal((await first.page.evaluate(() => window.__sounds)).length, 1);
    await toast.click();
    await first.page.getByRole("heading", { name: "Paket Servis" }).waitFor();
    await first.page.getByRole("button", { name: /^Onay Bekliyor/ }).waitFor();

    await second.page.getByRole("button", { name: "Paket Servis" }).click();
    for (const { page } of [first, second]) await page.getByRole("button", { name: "Görüntüle" }).click();
    await Promise.all([first, second].map(({ page }) => page.getByRole("button", { name: "Onayla" }).click()));
    for (const { page } of [first, second]) {
      const drawer = page.getByRole("dialog", { name: "Sipariş Detayı" });
      await drawer.getByText("Hazırlanıyor", { exact: true }).waitFor();
      assert.equal(await drawer.getByRole("alert").count(), 0);
      await drawer.getByRole("button", { name: "Pencereyi kapat" }).click();
    }

    // On from the list's status menu, up to delivered.
    const page = first.page;
    for (const [from, to] of [["Hazırlanıyor", "Hazırlandı"], ["Hazırlandı", "Yolda"], ["Yolda", "Teslim Et"]]) {
      await page.getByRole("button", { name: new RegExp(`^${from} \\d+ dk$`) }).click();
      await page.getByRole("menuitem", { name: to }).click();
    }
    await page.getByText("Arama veya platform filtresine uygun sipariş bulunamadı.").waitFor();

    await waitFor(() => received().length >= 4, "the platform taking all four changes", 600);
    assert.deepEqual(received().map(([, status]) => status), ["1", "2", "3", "4"], JSON.stringify(received()));
  } finally {
    await first.context.close();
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
