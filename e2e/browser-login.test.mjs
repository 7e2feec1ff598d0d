// A business user in Debian's Chromium against the real server: login,
// restaurant and branch choice, home, offline start with the cached session,
// wrong password, the recovery link, and the waiter shell.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { randomBytes } from "node:crypto";
import { existsSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { extname, join } from "node:path";
import { dist, launchChromium, startServer, waitFor } from "./support.mjs";

// Passwords reach the server only through the environment; each run makes its own.
const secret = () => `E2e-${randomBytes(9).toString("base64url")}`;
const OWNER = { email: "owner@demo.velmor", password: secret() };
const GARSON = { email: "garson@demo.velmor" };
const CASHIER = { email: "kasa@kose.test", password: secret() };

let work;
let databaseUrl;
let server;
let origin;
let browser;

// The offline case stops the server and starts it again on the same port.
async function startOn(port) {
  server = await startServer({ databaseUrl, port });
  origin = server.origin;
}

async function stopServer() {
  await server?.stop();
}

const admin = (args, extraEnv) => server.cli(args, extraEnv);

async function newPage() {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  return { context, page: await context.newPage() };
}

async function logIn(page, email, password) {
  await page.getByPlaceholder("E-posta").fill(email);
  await page.getByPlaceholder("Şifre", { exact: true }).fill(password);
  await page.getByRole("button", { name: /Giriş Yap/ }).click();
}

const homeShown = (page) => page.getByRole("button", { name: /Kasa İşlemleri/ }).waitFor();

before(async () => {
  assert.ok(existsSync(join(dist, "index.html")), "interface not built (npm run build:ui)");
  work = mkdtempSync(join(tmpdir(), "velmor-browser-e2e-"));
  databaseUrl = `sqlite:${join(work, "velmor.db")}`;
  await startOn();

  admin(["seed-demo"], { VELMOR_DEMO_PASSWORD: OWNER.password });
  // The same owner also runs a second, single-branch business, so the choice screen lists two.
  admin(["add-business", "--name", "Köşe Kafe", "--code", "54321", "--city", "İzmir", "--district", "Konak", "--branch", "Merkez", "--owner-email", OWNER.email]);
  admin(["add-user", "--restaurant-code", "54321", "--email", CASHIER.email, "--name", "Kasa Bir", "--role", "kasa"], {
    VELMOR_PASSWORD: CASHIER.password,
  });
  browser = await launchChromium();
});

after(async () => {
  await browser?.close().catch(() => {});
  await stopServer();
  if (work) rmSync(work, { recursive: true, force: true });
});

test("an owner logs in, chooses a restaurant with several branches and reaches home; offline restart uses the cached session", async () => {
  const { context, page } = await newPage();
  try {
    await page.goto(`${origin}/index.html`);
    await logIn(page, OWNER.email, OWNER.password);
    await page.getByRole("heading", { name: "İşletme seçin" }).waitFor();
    assert.equal(await page.getByRole("button", { name: /Köşe Kafe/ }).count(), 1);
    await page.getByRole("button", { name: /Demo Restoran/ }).click();
    const branches = page.getByLabel("Şubeler").getByRole("button");
    await waitFor(async () => (await branches.count()) >= 2, "the branch list");
    const branchName = (await branches.nth(1).locator(".vp-choice-name").textContent()).trim();
    await branches.nth(1).click();
    await homeShown(page);
    assert.equal(await page.locator(".vp-info-row", { hasText: "Şube adı" }).locator("dd").textContent(), branchName);
    const code = (await page.locator(".vp-info-row", { hasText: "Restoran Id" }).locator("dd").textContent()).trim();
    assert.match(code, /^\d{5}$/);
    assert.equal(await page.title(), `VELMOR POS | Restoran Id : ${code} | Bağlantı Kuruldu`);

    // Restart without the server: the page files come from the build, every API call fails.
    const savedBefore = await page.evaluate(() => JSON.parse(localStorage.getItem("velmor-pos-session-cache")).savedAt);
    await stopServer();
    await context.route(`${origin}/**`, async (route) => {
      const path = new URL(route.request().url()).pathname;
      if (path.startsWith("/auth/") || path === "/health" || path.startsWith("/socket.io")) return route.continue();
      const file = join(dist, path === "/" ? "index.html" : path);
      if (!existsSync(file)) return route.fulfill({ status: 404 });
      const type = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css", ".png": "image/png", ".svg": "image/svg+xml" }[extname(file)];
      return route.fulfill({ status: 200, contentType: type ?? "application/octet-stream", body: readFileSync(file) });
    });
    await page.reload();
    await homeShown(page);
    await waitFor(async () => (await page.title()).endsWith("Bağlantı Başarısız"), "the offline title");
    assert.equal(await page.title(), `VELMOR POS | Restoran Id : ${code} | Bağlantı Başarısız`);
    assert.equal(await page.locator(".vp-info-row", { hasText: "Sistem Durumu" }).locator("dd").textContent(), "Bağlantı Başarısız");

    // The server comes back: the next session check (15 s) replaces the cached session.
    await startOn(server.port);
    await waitFor(
      async () => (await page.evaluate(() => JSON.parse(localStorage.getItem("velmor-pos-session-cache")).savedAt)) > savedBefore,
      "the server's session to replace the cached one",
      300,
    );
    await waitFor(async () => (await page.title()).endsWith("Bağlantı Kuruldu"), "the online title");
    await homeShown(page);
    await context.unroute(`${origin}/**`);
  } finally {
    await context.close();
  }
});

test("a wrong password shows the credentials error", async () => {
  const { context, page } = await newPage();
  try {
    await page.goto(`${origin}/index.html`);
    await logIn(page, OWNER.email, `${OWNER.password}-yanlis`);
    await page.getByText("E-posta veya şifre hatalı.").waitFor();
    assert.equal(await page.getByRole("alert").textContent(), "E-posta veya şifre hatalı.");
  } finally {
    await context.close();
  }
});

test("the recovery link sets a new password that then logs in", async () => {
  const output = admin(["recovery-link", CASHIER.email]);
  const token = output.match(/access_token=([A-Za-z0-9_\-.]+)/)?.[1];
  assert.ok(token && token.split(".").length === 3, `no recovery link in:\n${output}`);
  const fresh = secret();
  const { context, page } = await newPage();
  try {
    await page.goto(`${origin}/index.html#type=recovery&access_token=${token}`);
    await page.getByRole("heading", { name: "Yeni şifre" }).waitFor();
    assert.equal(new URL(page.url()).hash, "");
    await page.getByPlaceholder("Şifre", { exact: true }).fill(fresh);
    await page.getByPlaceholder("Şifre tekrar").fill(fresh);
    await page.getByRole("button", { name: "Şifreyi güncelle" }).click();
    await page.getByText("Şifre güncellendi. Giriş yapın.").waitFor();

    await logIn(page, CASHIER.email, CASHIER.password);
    await page.getByText("E-posta veya şifre hatalı.").waitFor();
    await logIn(page, CASHIER.email, fresh);
    await page.getByRole("heading", { name: "İşletme seçin" }).waitFor();
    await page.getByRole("button", { name: /Köşe Kafe/ }).click();
    await homeShown(page);
  } finally {
    await context.close();
  }
});

async function chooseDemoRestaurant(page) {
  await page.getByRole("heading", { name: "İşletme seçin" }).waitFor();
  await page.getByRole("button", { name: /Demo Restoran/ }).click();
  const branch = page.getByLabel("Şubeler").getByRole("button").first();
  if (await branch.count()) await branch.click();
}

test("a garson user gets the waiter shell on the main page", async () => {
  const { context, page } = await newPage();
  try {
    await page.goto(`${origin}/index.html`);
    await logIn(page, GARSON.email, OWNER.password);
    const choice = page.getByRole("heading", { name: "İşletme seçin" });
    await page.locator(".vp-waiter-shell").or(choice).waitFor();
    if (await choice.count()) await chooseDemoRestaurant(page);
    await page.locator(".vp-waiter-shell").waitFor();
    assert.equal(await page.getByRole("button", { name: /Kasa İşlemleri/ }).count(), 0);
  } finally {
    await context.close();
  }
});

test("the waiter page always shows the waiter shell, even for an owner", async () => {
  const { context, page } = await newPage();
  try {
    await page.goto(`${origin}/garson.html`);
    assert.equal(await page.title(), "Garson Girişi");
    await logIn(page, OWNER.email, OWNER.password);
    await chooseDemoRestaurant(page);
    await page.locator(".vp-waiter-shell").waitFor();
    assert.equal(await page.getByRole("button", { name: /Kasa İşlemleri/ }).count(), 0);
    assert.equal(await page.title(), "Garson Girişi");
  } finally {
    await context.close();
  }
});
