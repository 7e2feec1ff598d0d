// The cash drawer in Debian's Chromium against the real server, across an
// outage: operations made while the server is down wait in the outbox, the
// page shows the drawer as they will leave it, and once the server is back
// each one is booked exactly once.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { randomBytes } from "node:crypto";
import { existsSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { apiUser, dist, launchChromium, startServer } from "./support.mjs";

const OWNER = { email: "owner@demo.velmor", password: `E2e-${randomBytes(9).toString("base64url")}` };

let work;
let databaseUrl;
let server;
let browser;
let staffPin;

before(async () => {
  assert.ok(existsSync(join(dist, "index.html")), "interface not built (npm run build:ui)");
  work = mkdtempSync(join(tmpdir(), "velmor-cash-e2e-"));
  databaseUrl = `sqlite:${join(work, "velmor.db")}`;
  server = await startServer({ databaseUrl });
  const seeded = server.cli(["seed-demo"], { VELMOR_DEMO_PASSWORD: OWNER.password });
  staffPin = seeded.match(/Garson .*personel pini: (\d{4})/)?.[1];
  assert.ok(staffPin, `no staff PIN in:\n${seeded}`);
  browser = await launchChromium();
});

after(async () => {
  await browser?.close().catch(() => {});
  await server?.stop();
  if (work) rmSync(work, { recursive: true, force: true });
});

async function ownerAtHome(context) {
  const page = await context.newPage();
  // The print dialog would block a headless page: count the calls instead.
  await page.addInitScript(() => {
    window.__prints = 0;
    window.print = () => {
      window.__prints += 1;
    };
  });
  await page.goto(`${server.origin}/index.html`);
  await page.getByPlaceholder("E-posta").fill(OWNER.email);
  await page.getByPlaceholder("Şifre", { exact: true }).fill(OWNER.password);
  await page.getByRole("button", { name: /Giriş Yap/ }).click();
  await page.getByRole("heading", { name: "İşletme seçin" }).waitFor();
  await page.getByRole("button", { name: /Demo Restoran/ }).click();
  await page.getByLabel("Şubeler").getByRole("button").first().click();
  await page.getByRole("button", { name: /Kasa İşlemleri/ }).waitFor();
  return page;
}

const menu = (page, name) => page.getByRole("navigation", { name: "Kasa İşlemleri" }).getByRole("button", { name, exact: true });

async function typePin(scope, pin) {
  for (const digit of pin) await scope.getByRole("button", { name: digit, exact: true }).click();
}

async function cashMovement(page, direction, amount, description) {
  await menu(page, "Nakit Giriş / Çıkış").click();
  await page.getByRole("button", { name: direction === "IN" ? "＋ Nakit Girişi" : "－ Nakit Çıkışı" }).click();
  await page.getByLabel("Tutar (₺)").fill(amount);
  await page.getByLabel(/Açıklama/).fill(description);
  await page.getByRole("button", { name: direction === "IN" ? "Girişi Kaydet" : "Çıkışı Kaydet" }).click();
  await typePin(page.getByRole("dialog"), staffPin);
  await page.getByText(direction === "IN" ? "Nakit girişi kaydedildi" : "Nakit çıkışı kaydedildi").waitFor();
}

test("a drawer opened online, moved and closed while the server is down, is booked once when it returns", async () => {
  // Printing after opening and closing is switched on: it must open the print dialog, never a printer.
  const owner = await apiUser(server.origin, OWNER.email, OWNER.password);
  const current = await owner.call("GET", "/auth/business/cash/settings");
  assert.equal(current.status, 200, JSON.stringify(current.body));
  const saved = await owner.call("POST", "/auth/business/cash/settings", {
    ...current.body,
    printing: { ...current.body.printing, printOpening: true, autoPrintClosing: true },
    // No server warnings: the badge must go once everything is sent.
    notifications: { ...current.body.notifications, shortageAlert: false, surplusAlert: false, highCashOutAlert: false, longOpenAlert: false },
  });
  assert.equal(saved.status, 200, JSON.stringify(saved.body));

  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  const page = await ownerAtHome(context);
  try {
    await page.getByRole("button", { name: /Kasa İşlemleri/ }).click();
    await typePin(page.locator(".vp-pinlock"), staffPin);
    await page.getByRole("heading", { name: "Kasa Açılış / Kapanış" }).waitFor();
    await page.getByLabel("Açılış Nakdi (₺)").fill("250");
    await page.getByRole("button", { name: "Kasayı Aç" }).click();
    await page.getByText("Kasa açıldı.").waitFor();
    await page.waitForFunction(() => window.__prints === 1);
    await cashMovement(page, "IN", "50", "Bozuk para");

    await server.stop();
    await cashMovement(page, "OUT", "40", "Tedarikçi");
    assert.equal(await page.getByTestId("cash-expected").textContent(), "₺260,00");
    await page.getByLabel("Tutar (₺)").fill("12,345");
    await page.getByRole("button", { name: "Çıkışı Kaydet" }).click();
    await page.getByText("Geçerli bir tutar girin.").waitFor();
    assert.equal(await page.getByRole("dialog").count(), 0);

    await menu(page, "Kasa Açılış / Kapanış").click();
    await page.getByTestId("cash-expected").getByText("₺260,00").waitFor();
    await page.getByRole("button", { name: "Kasa Kapanışına Geç" }).click();
    await page.getByLabel("Sayılmış Gerçek Nakit (₺)").fill("255");
    await page.getByLabel(/Fark Açıklaması/).fill("Para üstü hatası");
    await page.getByRole("button", { name: "Kasayı Kapat" }).click();
    await typePin(page.getByRole("dialog", { name: "Kapanış PIN" }), staffPin);
    await page.getByText(/^Kasa kapatıldı\. Kapatan: /).waitFor();
    await page.getByText("Kasa Kapalı", { exact: true }).waitFor();

    await menu(page, "← Ana Menü").click();
    await page.getByRole("button", { name: "Çevrimdışı · 2 bekleyen" }).waitFor();

    server = await startServer({ databaseUrl, port: server.port });
    await page.getByRole("button", { name: /bekleyen/ }).waitFor({ state: "detached", timeout: 60_000 });
    assert.equal(await page.locator(".vp-sync-badge").count(), 0);

    const history = await owner.call("GET", `/auth/business/cash/history?from=2000-01-01&to=2100-01-01`);
    assert.equal(history.status, 200, JSON.stringify(history.body));
    assert.equal(history.body.sessions.length, 1);
    const closed = history.body.sessions[0];
    assert.deepEqual(
      [closed.openingMinor, closed.expectedMinor, closed.countedMinor, closed.differenceMinor, closed.differenceNote],
      [25000, 26000, 25500, -500, "Para üstü hatası"],
    );
    const ledger = await owner.call("GET", `/auth/business/cash/ledger?sessionId=${encodeURIComponent(closed.id)}`);
    assert.deepEqual(
      ledger.body.entries.map((e) => [e.type, e.amountMinor]),
      [
        ["opening", 25000],
        ["cash-in", 5000],
        ["cash-out", -4000],
      ],
    );

    await page.getByRole("button", { name: /Kasa İşlemleri/ }).click();
    await typePin(page.locator(".vp-pinlock"), staffPin);
    await menu(page, "Kasa Geçmişi").click();
    await page.getByText("1 kayıt").waitFor();
    const row = page.getByRole("row").filter({ hasText: "Eksik" });
    await row.getByText("−₺5,00").waitFor();
    assert.equal(await page.evaluate(() => window.__prints), 1);
  } catch (error) {
    const shot = join(tmpdir(), "velmor-cash-e2e.png");
    await page.screenshot({ path: shot }).catch(() => {});
    throw new Error(`${error.message}\n(screenshot: ${shot})\n${server.child.log()}`);
  } finally {
    await context.close();
  }
});
