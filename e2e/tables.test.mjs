// Two browsers of one restaurant in Debian's Chromium against the real server:
// the waiter's first look shows the demo dining room at work, the owner lays out a zone
// in "Masa Yönetimi", the waiter sees it on the "Masa Takibi" map, and a ticket written
// through the tickets endpoint shows the table "Dolu" on both maps after the realtime
// "tables" signal.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { randomBytes } from "node:crypto";
import { existsSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { apiUser, dist, launchChromium, startServer } from "./support.mjs";

const PASSWORD = `E2e-${randomBytes(9).toString("base64url")}`;
const OWNER = "owner@demo.velmor";
const GARSON = "garson@demo.velmor";
// A signal makes the other browser pull at once; the generous limit only covers a slow machine.
const SEEN = { timeout: 45_000 };

let work;
let server;
let browser;
let pins;

before(async () => {
  assert.ok(existsSync(join(dist, "index.html")), "interface not built (npm run build:ui)");
  work = mkdtempSync(join(tmpdir(), "velmor-tables-e2e-"));
  server = await startServer({ databaseUrl: `sqlite:${join(work, "velmor.db")}` });
  const output = server.cli(["seed-demo"], { VELMOR_DEMO_PASSWORD: PASSWORD });
  // The staff PINs are printed once, on the owner's and the waiter's lines.
  const pinOf = (role) => output.match(new RegExp(`${role}\\s.*personel pini: (\\d{4})`))?.[1];
  pins = { owner: pinOf("Yönetici"), garson: pinOf("Garson") };
  assert.ok(pins.owner && pins.garson, `no staff PINs in:\n${output}`);
  browser = await launchChromium();
});

after(async () => {
  await browser?.close().catch(() => {});
  await server?.stop();
  if (work) rmSync(work, { recursive: true, force: true });
});

async function openAs(pagePath, email) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  const page = await context.newPage();
  await page.goto(`${server.origin}/${pagePath}`);
  await page.getByPlaceholder("E-posta").fill(email);
  await page.getByPlaceholder("Şifre", { exact: true }).fill(PASSWORD);
  await page.getByRole("button", { name: /Giriş Yap/ }).click();
  const choice = page.getByRole("heading", { name: "İşletme seçin" });
  const home = page.locator(".vp-home, .vp-waiter-shell");
  await home.or(choice).first().waitFor();
  if (await choice.count()) {
    await page.getByRole("button", { name: /Demo Restoran/ }).click();
    const branches = page.getByLabel("Şubeler").getByRole("button");
    await branches.first().or(home).first().waitFor();
    if (await branches.count()) await branches.first().click();
  }
  await home.first().waitFor();
  return { context, page };
}

async function unlock(page, pin) {
  await page.getByText("4 haneli pininizi girin.").waitFor();
  for (const digit of pin) await page.getByRole("button", { name: digit, exact: true }).click();
  await page.getByRole("button", { name: "Kapat" }).waitFor();
}

const card = (page, name) => page.locator(".vp-map-card", { has: page.locator(".vp-map-name", { hasText: new RegExp(`^${name}$`) }) });

test("the demo dining room is at work; a layout made on one browser appears on the other's map, and a ticket shows the table Dolu on both", async () => {
  const owner = await openAs("index.html", OWNER);
  const waiter = await openAs("garson.html", GARSON);
  try {
    const { page: a } = owner;
    const { page: b } = waiter;

    // The waiter opens the map first: the demo business's hall and garden, some tables ordering.
    await unlock(b, pins.garson);
    await b.getByText("Garson · ", { exact: false }).waitFor();
    for (const zone of ["Salon", "Bahçe"]) await b.getByRole("button", { name: zone, exact: true }).waitFor();
    const seeded = card(b, "Salon 2");
    await seeded.locator(".vp-map-pill", { hasText: "Dolu" }).waitFor();
    await seeded.getByText("4 Ürün").waitFor();
    await seeded.getByText("₺930,00").waitFor();
    await card(b, "Bahçe 1").getByText("Hesap istendi").waitFor();
    assert.equal(await card(b, "Salon 1").locator(".vp-map-pill").textContent(), "Boş");

    // The owner creates "Teras" with three tables in the settings.
    await a.getByRole("button", { name: "Ayarlar" }).click();
    await a.getByRole("button", { name: "Masa Yönetimi" }).click();
    await a.getByRole("button", { name: "+ Alan Oluştur" }).click();
    const create = a.getByRole("dialog", { name: "Alan oluştur" });
    await create.getByLabel("Alan adı").fill("Teras");
    await create.getByRole("button", { name: "Oluştur" }).click();
    await a.getByRole("heading", { name: "Teras masaları" }).waitFor();
    await a.getByRole("button", { name: "Toplu Masa Ekle" }).click();
    const bulk = a.getByRole("dialog", { name: "Toplu masa ekle" });
    await bulk.getByLabel("Kaç masa eklensin?").fill("3");
    await bulk.getByRole("button", { name: "Ekle" }).click();
    await a.getByText("3 alan · 15 masa").waitFor();

    // The waiter's map follows.
    await b.getByRole("button", { name: "Teras", exact: true }).waitFor(SEEN);
    await card(b, "Teras 3").waitFor(SEEN);
    assert.equal(await card(b, "Teras 2").locator(".vp-map-pill").textContent(), "Boş");

    // The owner opens the map too.
    await a.getByRole("button", { name: "Ana Menü" }).click();
    await a.getByRole("button", { name: "Masa Takibi" }).click();
    await unlock(a, pins.owner);
    await card(a, "Teras 2").waitFor();

    // A ticket for "Teras 2" is written through the tickets endpoint with the waiter's login.
    const api = await apiUser(server.origin, GARSON, PASSWORD);
    const tables = await api.call("GET", "/auth/business/tables");
    assert.equal(tables.status, 200, JSON.stringify(tables.body));
    const table = tables.body.layout.zones.flatMap((z) => z.tables).find((t) => t.name === "Teras 2");
    assert.ok(table, JSON.stringify(tables.body.layout));
    const ticket = {
      openedAt: new Date().toISOString(),
      openedBy: "Garson",
      lines: [
        { id: "line-1", productId: "p1", name: "Ayran", portionId: null, portionName: "", unitPrice: 25, qty: 2, removed: [], sideProductId: null, sideName: "" },
        { id: "line-2", productId: "p2", name: "Adana Kebap", portionId: null, portionName: "", unitPrice: 320, qty: 1, removed: [], sideProductId: null, sideName: "" },
      ],
    };
    const written = await api.call("POST", "/auth/business/tables/tickets", { changes: [{ tableId: table.id, baseRevision: 0, ticket }] });
    assert.equal(written.status, 200, JSON.stringify(written.body));

    for (const page of [b, a]) {
      const busy = card(page, "Teras 2");
      await busy.locator(".vp-map-pill", { hasText: "Dolu" }).waitFor(SEEN);
      await busy.getByText("3 Ürün").waitFor();
      await busy.getByText("₺370,00").waitFor();
    }
    assert.equal(await card(b, "Teras 1").locator(".vp-map-pill").textContent(), "Boş");

    // The owner may no longer delete the occupied table.
    await a.getByRole("button", { name: "Kapat" }).click();
    await a.getByRole("button", { name: "Ana menü" }).click();
    await a.getByRole("button", { name: "Ayarlar" }).click();
    await a.getByRole("button", { name: "Masa Yönetimi" }).click();
    await a.locator(".vp-layout-zone-pick", { hasText: "Teras" }).click();
    await a.getByRole("button", { name: "Teras 2 masasını sil" }).click();
    await a.getByText("Açık adisyonu olan masa silinemez.").waitFor();
  } finally {
    await owner.context.close();
    await waiter.context.close();
  }
});
