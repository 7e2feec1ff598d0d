// The owner's menu, end to end in Chromium against the real server: a category
// "Izgaralar", a product "Izgara Köfte" with a "1,5 Porsiyon" (factor 1.5), a
// removable "Soğan olmasın" and a side "Ayran"; a 2 MB photo is refused and
// nothing typed is lost; a waiter's phone shows the dish with its options.
// Where the server keeps a stock book, the owner also makes the cards "Kıyma"
// (10 kg in) and "Soğan" and the recipe (150 g Kıyma, 30 g Soğan); two
// "1,5 Porsiyon" without onion are consumed once: Kıyma goes down 0.45 kg,
// Soğan stays, one "Çıkış", and a replay changes nothing.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { randomBytes } from "node:crypto";
import { existsSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { apiUser, dist, launchChromium, startServer, waitFor } from "./support.mjs";

const OWNER = { email: "owner@demo.velmor", password: `E2e-${randomBytes(9).toString("base64url")}` };

const GARSON = "garson@demo.velmor";

let work;
let server;
let browser;
let garsonPin;

before(async () => {
  assert.ok(existsSync(join(dist, "index.html")), "interface not built (npm run build:ui)");
  work = mkdtempSync(join(tmpdir(), "velmor-catalog-e2e-"));
  server = await startServer({ databaseUrl: `sqlite:${join(work, "velmor.db")}` });
  const output = server.cli(["seed-demo"], { VELMOR_DEMO_PASSWORD: OWNER.password });
  garsonPin = output.match(/Garson\s.*personel pini: (\d{4})/)?.[1];
  assert.ok(garsonPin, `no waiter PIN in:\n${output}`);
  browser = await launchChromium();
});

after(async () => {
  await browser?.close().catch(() => {});
  await server?.stop();
  if (work) rmSync(work, { recursive: true, force: true });
});

async function ownerInCatalog(context) {
  const page = await context.newPage();
  await page.goto(`${server.origin}/index.html`);
  await page.getByPlaceholder("E-posta").fill(OWNER.email);
  await page.getByPlaceholder("Şifre", { exact: true }).fill(OWNER.password);
  await page.getByRole("button", { name: /Giriş Yap/ }).click();
  await page.getByRole("heading", { name: "İşletme seçin" }).waitFor();
  await page.getByRole("button", { name: /Demo Restoran/ }).click();
  await page.getByLabel("Şubeler").getByRole("button").first().click();
  await page.getByRole("button", { name: /Ürün Yönetimi/ }).click();
  await page.locator(".vp-catalog h2", { hasText: "Ürün Yönetimi" }).waitFor();
  return page;
}

/** The waiter's phone: login, PIN, the first table, the dish's options dialog. */
async function waiterOptions(dishName) {
  const phone = await browser.newContext({ viewport: { width: 390, height: 844 }, isMobile: true, hasTouch: true });
  const page = await phone.newPage();
  await page.goto(`${server.origin}/garson.html`);
  await page.getByPlaceholder("E-posta").fill(GARSON);
  await page.getByPlaceholder("Şifre", { exact: true }).fill(OWNER.password);
  await page.getByRole("button", { name: /Giriş Yap/ }).click();
  const choice = page.getByRole("heading", { name: "İşletme seçin" });
  const shell = page.locator(".vp-waiter-shell");
  await shell.or(choice).first().waitFor({ timeout: 30_000 });
  if (await choice.count()) {
    await page.getByRole("button", { name: /Demo Restoran/ }).click();
    const branches = page.getByLabel("Şubeler").getByRole("button");
    await branches.first().or(shell).first().waitFor();
    if (await branches.count()) await branches.first().click();
  }
  await page.getByText("4 haneli pininizi girin.").waitFor({ timeout: 30_000 });
  for (const digit of garsonPin) await page.getByRole("button", { name: digit, exact: true }).click();
  await page.locator(".vp-map-card").first().click();
  const card = page.locator(".vp-oe-card", { has: page.locator(".vp-oe-card-name", { hasText: new RegExp(`^${dishName}$`) }) });
  await card.waitFor({ timeout: 15_000 });
  await card.click();
  return { phone, dialog: page.getByRole("dialog", { name: "Ürün ekle" }) };
}

const banner = (page, text) => page.getByRole("status").filter({ hasText: text }).waitFor();

function findProduct(categories, name) {
  for (const category of categories) {
    const product = category.products.find((p) => p.name === name);
    if (product) return { category, product };
  }
  return null;
}

async function storedCatalog(owner, check, what) {
  return waitFor(async () => {
    const answer = await owner.call("GET", "/auth/business/catalog");
    return answer.status === 200 && check(answer.body.categories) ? answer.body.categories : null;
  }, what);
}

async function addProduct(page, name, category, price) {
  await page.getByRole("button", { name: "Ürünler", exact: true }).click();
  await page.getByRole("button", { name: "Ürün Ekle" }).click();
  await page.getByLabel("Ürün Adı *").fill(name);
  await page.getByLabel("Kategori *").selectOption({ label: category });
  await page.getByLabel("Satış Fiyatı (₺) *").fill(price);
  await page.getByRole("button", { name: "Kaydet" }).click();
  await banner(page, "Ürün kaydedildi.");
}

test("the owner builds a dish with portions, options, side and recipe; a sale consumes its ingredients once", async (t) => {
  const owner = await apiUser(server.origin, OWNER.email, OWNER.password);
  const withStock = (await owner.call("GET", "/auth/business/stock")).status === 200;
  const context = await browser.newContext({ viewport: { width: 1400, height: 900 }, timezoneId: "Europe/Istanbul" });
  const page = await ownerInCatalog(context);
  try {
    if (withStock) {
      await page.getByRole("button", { name: "Stok Yönetimi", exact: true }).click();
      for (const name of ["Kıyma", "Soğan"]) {
        await page.getByRole("button", { name: "Stok Kartı Ekle" }).click();
        const dialog = page.getByRole("dialog");
        await dialog.getByLabel("Stok Adı").fill(name);
        await dialog.getByLabel("Birim Maliyet (₺)").fill(name === "Kıyma" ? "400" : "20");
        await dialog.getByRole("button", { name: "İşlemi Kaydet" }).click();
        await banner(page, "Stok kartı oluşturuldu.");
      }
      await page.getByRole("button", { name: "Stok Girişi" }).click();
      const dialog = page.getByRole("dialog");
      await dialog.getByLabel("Stok Kalemi").selectOption({ label: "Kıyma (0 kg)" });
      await dialog.getByLabel("İşlem Miktarı").fill("10");
      await dialog.getByRole("button", { name: "İşlemi Kaydet" }).click();
      await dialog.waitFor({ state: "detached" });
    }

    await page.getByRole("button", { name: "Kategori Yönetimi" }).first().click();
    await page.getByRole("button", { name: "Kategori Ekle" }).click();
    await page.getByRole("dialog").getByLabel("Kategori Adı *").fill("  Izgaralar ");
    await page.getByRole("dialog").getByRole("button", { name: "Kaydet" }).click();
    await banner(page, "Kategori kaydedildi.");

    await addProduct(page, "Ayran", "Izgaralar", "25");
    await addProduct(page, "Izgara Köfte", "Izgaralar", "200");

    // A 2 MB photo is refused at once; the form keeps what was typed.
    await page.locator('section[aria-label="Ürün Görseli"] input[type="file"]').setInputFiles({
      name: "buyuk.png",
      mimeType: "image/png",
      buffer: Buffer.alloc(2_000_000, 1),
    });
    await page.getByText("Görsel 1,5 MB altında olmalı.").waitFor();
    assert.equal(await page.getByLabel("Ürün Adı *").inputValue(), "Izgara Köfte");

    await page.getByRole("button", { name: "Porsiyonlar" }).click();
    await page.getByRole("button", { name: "Porsiyon Ekle" }).click();
    let dialog = page.getByRole("dialog");
    await dialog.getByLabel("Porsiyon Adı").fill("1,5 Porsiyon");
    await dialog.getByLabel("Fiyat (₺)").fill("280");
    await dialog.getByLabel("Reçete Tüketim Katsayısı").fill("1.5");
    await dialog.getByRole("button", { name: "Kaydet" }).click();
    await banner(page, "Porsiyonlar kaydedildi.");
    await page.getByRole("button", { name: "Ürüne dön" }).click();

    await page.getByRole("button", { name: "Çıkarılacak Malzemeler" }).click();
    await page.getByRole("button", { name: "Seçenek Ekle" }).click();
    dialog = page.getByRole("dialog");
    await dialog.getByLabel("Siparişte Gösterilecek İsim").fill("Soğan olmasın");
    if (withStock) await dialog.getByLabel("Bağlı Stok Malzemesi").selectOption({ label: "Soğan" });
    await dialog.getByRole("button", { name: "Kaydet" }).click();
    await banner(page, "Seçenek kaydedildi.");
    await page.getByRole("button", { name: "Ürüne dön" }).click();

    await page.getByRole("button", { name: "Yan Ürünler" }).click();
    await page.getByLabel("Yan ürün", { exact: true }).selectOption({ label: "Ayran" });
    await page.getByRole("button", { name: "Ürün Ekle" }).click();
    await banner(page, "Yan ürün kaydedildi.");

    const categories = await storedCatalog(
      owner,
      (list) => {
        const found = findProduct(list, "Izgara Köfte");
        return found && found.product.portions.length === 1 && found.product.removables.length === 1 && found.product.sideProductIds.length === 1;
      },
      "the dish on the server",
    );
    const { category, product } = findProduct(categories, "Izgara Köfte");
    const ayran = findProduct(categories, "Ayran").product;
    assert.equal(category.name, "Izgaralar");
    assert.deepEqual(
      product.portions.map((p) => [p.name, p.price, p.factor, p.isDefault]),
      [["1,5 Porsiyon", 280, 1.5, true]],
    );
    assert.equal(product.removables[0].name, "Soğan olmasın");
    assert.deepEqual(product.sideProductIds, [ayran.id]);

    // A waiter's phone shows the dish with its options.
    const { phone, dialog: options } = await waiterOptions("Izgara Köfte");
    try {
      for (const option of [/1,5 Porsiyon/, /Soğan/, /Ayran/]) await options.getByRole("button", { name: option }).first().waitFor({ timeout: 15_000 });
    } finally {
      await phone.close();
    }

    if (!withStock) {
      t.diagnostic("this server keeps no stock book: stock cards, recipe and consumption not checked");
      return;
    }
    await page.getByRole("button", { name: "Ürün Reçeteleri" }).click();
    await page.getByRole("button", { name: /^Izgara Köfte/ }).click();
    for (const [card, grams] of [["Kıyma", "150"], ["Soğan", "30"]]) {
      await page.getByLabel("Stok malzemesi").selectOption({ label: `${card} (kg)` });
      await page.getByLabel("Miktar", { exact: true }).fill(grams);
      await page.getByLabel("Birim", { exact: true }).selectOption("g");
      await page.getByRole("button", { name: "Malzeme Ekle" }).click();
      await banner(page, "Reçete kaydedildi.");
    }

    const book = (await owner.call("GET", "/auth/business/stock")).body;
    const cardId = (name) => book.items.find((c) => c.name === name).id;
    const qtyOf = async (name) => Number((await owner.call("GET", "/auth/business/stock")).body.items.find((c) => c.name === name).qty);
    assert.equal(await qtyOf("Kıyma"), 10);
    // What a ticket of two "1,5 Porsiyon" without onion sends (buildConsumeLines).
    const sale = {
      saleId: `sale-${randomBytes(6).toString("hex")}`,
      ref: "e2e",
      lines: [{ productKey: product.id, qty: 2, mode: "recipe", portionFactor: "1.5", removedItemIds: [cardId("Soğan")] }],
    };
    for (let i = 0; i < 2; i++) assert.equal((await owner.call("POST", "/auth/business/stock/consume", sale)).status, 200);
    assert.equal(await qtyOf("Kıyma"), 9.55);
    assert.equal(await qtyOf("Soğan"), 0);
    const after = (await owner.call("GET", "/auth/business/stock")).body;
    assert.equal(after.movements.filter((m) => m.type === "Çıkış" && m.itemId === cardId("Kıyma")).length, 1);
  } finally {
    await context.close();
  }
});
