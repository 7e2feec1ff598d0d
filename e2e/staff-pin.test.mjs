// Staff PINs in Debian's Chromium against the real server: an owner-only
// settings page refuses a waiter's PIN and opens with the owner's, asks again
// once left, and a user added in "Kullanıcı Yönetimi" opens "Masa Takibi".
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { randomBytes } from "node:crypto";
import { existsSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { apiUser, dist, launchChromium, startServer } from "./support.mjs";

const OWNER = { email: "owner@demo.velmor", password: `E2e-${randomBytes(9).toString("base64url")}` };
const NEWCOMER = { name: "Ayşe Kasa", email: "ayse@demo.velmor", password: `E2e-${randomBytes(9).toString("base64url")}` };

let work;
let server;
let browser;
let ownerPin;
let waiterPin;

before(async () => {
  assert.ok(existsSync(join(dist, "index.html")), "interface not built (npm run build:ui)");
  work = mkdtempSync(join(tmpdir(), "velmor-staff-e2e-"));
  server = await startServer({ databaseUrl: `sqlite:${join(work, "velmor.db")}` });
  // The first PINs are printed once, when the demo business is made.
  const seeded = server.cli(["seed-demo"], { VELMOR_DEMO_PASSWORD: OWNER.password });
  ownerPin = seeded.match(/Yönetici .*personel pini: (\d{4})/)?.[1];
  waiterPin = seeded.match(/Garson .*personel pini: (\d{4})/)?.[1];
  assert.ok(ownerPin && waiterPin, `no staff PINs in:\n${seeded}`);
  browser = await launchChromium();
});

after(async () => {
  await browser?.close().catch(() => {});
  await server?.stop();
  if (work) rmSync(work, { recursive: true, force: true });
});

async function ownerAtHome() {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  const page = await context.newPage();
  await page.goto(`${server.origin}/index.html`);
  await page.getByPlaceholder("E-posta").fill(OWNER.email);
  await page.getByPlaceholder("Şifre", { exact: true }).fill(OWNER.password);
  await page.getByRole("button", { name: /Giriş Yap/ }).click();
  await page.getByRole("heading", { name: "İşletme seçin" }).waitFor();
  await page.getByRole("button", { name: /Demo Restoran/ }).click();
  await page.getByLabel("Şubeler").getByRole("button").first().click();
  await page.getByRole("button", { name: /Kasa İşlemleri/ }).waitFor();
  return { context, page };
}

const lock = (page, title) => page.locator(".vp-pinlock").filter({ has: page.getByRole("heading", { name: title, exact: true }) });

async function enterPin(page, title, pin) {
  const pad = lock(page, title);
  await pad.waitFor();
  for (const digit of pin) await pad.getByRole("button", { name: digit, exact: true }).click();
}

const usersPage = (page) => page.getByRole("heading", { name: "Kullanıcı Yönetimi", level: 2 });
const settingsLink = (page, label) => page.getByRole("navigation", { name: "Ayarlar" }).getByRole("button", { name: label });

/** Runs a browser step; on failure keeps a screenshot and the server's output. */
async function inBrowser(name, step) {
  const { context, page } = await ownerAtHome();
  try {
    await step(page);
  } catch (error) {
    const shot = join(tmpdir(), `velmor-staff-e2e-${name}.png`);
    await page.screenshot({ path: shot }).catch(() => {});
    throw new Error(`${error.message}\n(screenshot: ${shot})\n${server.child.log()}`);
  } finally {
    await context.close();
  }
}

test("an owner-only settings page refuses a waiter's PIN, opens with the owner's and asks again once left", () =>
  inBrowser("owner-lock", async (page) => {
    await page.getByRole("button", { name: "Ayarlar" }).click();
    await settingsLink(page, "Kullanıcı Yönetimi").click();

    await enterPin(page, "Kullanıcı Yönetimi", waiterPin);
    await lock(page, "Kullanıcı Yönetimi").getByRole("alert").getByText("Yönetici pini gerekli.").waitFor();
    assert.equal(await usersPage(page).count(), 0);

    await enterPin(page, "Kullanıcı Yönetimi", ownerPin);
    await usersPage(page).waitFor();
    await page.getByText("Toplam Kullanıcı").waitFor();
    assert.equal(await lock(page, "Kullanıcı Yönetimi").count(), 0);

    // Another sub-section and back: locked again.
    await settingsLink(page, "Görünüm").click();
    await settingsLink(page, "Kullanıcı Yönetimi").click();
    await lock(page, "Kullanıcı Yönetimi").waitFor();
    assert.equal(await usersPage(page).count(), 0);

    // Home and back: locked again too.
    await enterPin(page, "Kullanıcı Yönetimi", ownerPin);
    await usersPage(page).waitFor();
    await settingsLink(page, "Ana Menü").click();
    await page.getByRole("button", { name: "Ayarlar" }).click();
    await settingsLink(page, "Kullanıcı Yönetimi").click();
    await lock(page, "Kullanıcı Yönetimi").waitFor();
    assert.equal(await usersPage(page).count(), 0);
  }));

test("a user added in Kullanıcı Yönetimi opens Masa Takibi with the new PIN", () =>
  inBrowser("new-user", async (page) => {
    const newPin = ["2468", "1357", "8642"].find((p) => p !== ownerPin && p !== waiterPin);
    await page.getByRole("button", { name: "Ayarlar" }).click();
    await settingsLink(page, "Kullanıcı Yönetimi").click();
    await enterPin(page, "Kullanıcı Yönetimi", ownerPin);
    await usersPage(page).waitFor();
    await page.getByRole("button", { name: "+ Kullanıcı Ekle" }).click();

    const editor = page.getByRole("dialog", { name: "Kullanıcı ekle" });
    await editor.getByLabel("Ad soyad").fill(NEWCOMER.name);
    await editor.getByLabel("E-posta").fill(NEWCOMER.email);
    await editor.getByLabel("Şifre").fill(NEWCOMER.password);
    await editor.getByLabel("Rol").selectOption("kasa");
    // The waiter's PIN is taken: the background check says so at once.
    const pin = editor.getByLabel("Pin", { exact: true });
    await pin.fill(waiterPin);
    const taken = editor.getByText("Bu pin başka bir kullanıcıda kayıtlı. Farklı bir pin belirleyin.");
    await taken.waitFor();
    await pin.fill(newPin);
    await taken.waitFor({ state: "detached" });
    await editor.getByRole("button", { name: "Ekle" }).click();

    // Only the owner's PIN confirms the record.
    const confirm = page.getByRole("dialog", { name: "Yönetici pini" });
    const managerPin = confirm.locator("input");
    await managerPin.fill(waiterPin);
    await confirm.getByRole("button", { name: "Onayla" }).click();
    await confirm.getByText("Yönetici pini hatalı.").waitFor();
    await managerPin.fill(ownerPin);
    await confirm.getByRole("button", { name: "Onayla" }).click();
    await page.getByRole("status").getByText("Kullanıcı eklendi. Bu e-posta ve şifre ile işletme paneline girebilir.").waitFor();
    assert.equal(await editor.count(), 0);
    const row = page.getByRole("row").filter({ hasText: NEWCOMER.name });
    await row.waitFor();
    assert.deepEqual(await row.getByRole("cell").allTextContents().then((cells) => cells.slice(1, 3)), ["Kasa", "Pin var"]);

    // The new user's e-mail and password open the business panel.
    await apiUser(server.origin, NEWCOMER.email, NEWCOMER.password);

    await settingsLink(page, "Ana Menü").click();
    await page.getByRole("button", { name: "Masa Takibi" }).click();
    await enterPin(page, "Masa Takibi", newPin);
    // The lock is gone and the screen behind it names the new user as its operator.
    await lock(page, "Masa Takibi").waitFor({ state: "detached" });
    await page.getByText(NEWCOMER.name).waitFor();
    assert.equal(await page.getByRole("button", { name: /Kasa İşlemleri/ }).count(), 0);
  }));
