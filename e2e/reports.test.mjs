// The reports in Debian's Chromium (Istanbul time) against the real server:
// hand-written sales for yesterday and today, a delivered manual order and a
// Getir order, the overview's figures, the sales list and its export, the
// turnover export, the delivery report, and the figures across an outage.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { randomBytes } from "node:crypto";
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { apiUser, dist, launchChromium, startServer } from "./support.mjs";

const OWNER = { email: "owner@demo.velmor", password: `E2e-${randomBytes(9).toString("base64url")}` };
const ENV = { VELMOR_DEMO_SALES: "true" };
const ISTANBUL_MS = 3 * 3600_000;

let work;
let databaseUrl;
let server;
let browser;
let branch;

/** Istanbul's calendar day of an instant, as "YYYY-MM-DD". */
const istanbulDay = (ms) => new Date(ms + ISTANBUL_MS).toISOString().slice(0, 10);
/** The UTC ISO text of an Istanbul wall-clock time on a day. */
const at = (day, hhmm) => new Date(Date.parse(`${day}T${hhmm}:00.000Z`) - ISTANBUL_MS).toISOString();
const shown = (day) => `${day.slice(8, 10)}.${day.slice(5, 7)}.${day.slice(0, 4)}`;

const now = Date.now();
const TODAY = istanbulDay(now);
const YESTERDAY = istanbulDay(now - 86400_000);

const line = (name, qty, unitMinor, extra = {}) => ({ productId: `p-${name}`, name, categoryName: "Ana Yemek", qty, unitMinor, lineMinor: qty * unitMinor, addedBy: "Ayşe", ...extra });
const cash = (amountMinor) => ({ methodId: 4, name: "Nakit", class: "cash", amountMinor });
const cardPaid = (amountMinor) => ({ methodId: 5, name: "Kredi Kartı", class: "card", amountMinor });

function fixture(branchId) {
  return [
    { id: "y1", kind: "SALE", source: "table", ref: "sale-0000-yy0001", soldAt: at(YESTERDAY, "12:00"), branchId, salonName: "Salon", tableName: "Masa 1", closedBy: "Mehmet", grossMinor: 10000, discountMinor: 0, payments: [cash(10000)], lines: [line("Köfte", 2, 5000)] },
    { id: "t1", kind: "SALE", source: "table", ref: "sale-0000-tt0001", soldAt: at(TODAY, "09:30"), openedAt: at(TODAY, "08:10"), branchId, salonName: "Salon", tableName: "=Masa 4", closedBy: "Mehmet", grossMinor: 9999, discountMinor: 1000, payments: [cash(8999)], lines: [line("Köfte", 1, 3333), line("Pide", 1, 3333), line("Lahmacun", 1, 3333)] },
    { id: "t2", kind: "SALE", source: "quick", ref: "sale-0000-qq0002", soldAt: at(TODAY, "10:15"), branchId, closedBy: "Mehmet", grossMinor: 6000, discountMinor: 0, payments: [cash(3000), cardPaid(3000)], lines: [line("Çay", 2, 1500, { categoryName: "İçecek" }), line("Su", 3, 1000, { categoryName: "İçecek" })] },
    { id: "r1", kind: "REFUND", source: "table", ref: "iade-0000-aa11bb", soldAt: at(TODAY, "11:00"), branchId, closedBy: "Mehmet", grossMinor: 0, discountMinor: 0, paidMinor: 2500, payments: [cash(2500)], lines: [] },
  ];
}

before(async () => {
  assert.ok(existsSync(join(dist, "index.html")), "interface not built (npm run build:ui)");
  work = mkdtempSync(join(tmpdir(), "velmor-reports-e2e-"));
  databaseUrl = `sqlite:${join(work, "velmor.db")}`;
  server = await startServer({ databaseUrl, env: ENV });
  server.cli(["seed-demo"], { VELMOR_DEMO_PASSWORD: OWNER.password });
  browser = await launchChromium();
});

after(async () => {
  await browser?.close().catch(() => {});
  await server?.stop();
  if (work) rmSync(work, { recursive: true, force: true });
});

async function ownerInReports(context) {
  const page = await context.newPage();
  await page.goto(`${server.origin}/index.html`);
  await page.getByPlaceholder("E-posta").fill(OWNER.email);
  await page.getByPlaceholder("Şifre", { exact: true }).fill(OWNER.password);
  await page.getByRole("button", { name: /Giriş Yap/ }).click();
  await page.getByRole("heading", { name: "İşletme seçin" }).waitFor();
  await page.getByRole("button", { name: /Demo Restoran/ }).click();
  await page.getByLabel("Şubeler").getByRole("button").first().click();
  await page.getByRole("button", { name: /Raporlar/ }).click();
  return page;
}

const card = (page, label) => page.locator(".vp-report-card", { hasText: label }).locator("strong");
const nbsp = (text) => text.replace(/\u00a0/g, " ");

async function download(page, button) {
  const [file] = await Promise.all([page.waitForEvent("download"), button.click()]);
  return { name: file.suggestedFilename(), bytes: readFileSync(await file.path()) };
}

test("the owner's reports add up to the hand-worked figures, export them and keep them through an outage", async () => {
  const owner = await apiUser(server.origin, OWNER.email, OWNER.password);
  const me = await owner.call("GET", "/auth/business/session");
  branch = me.body?.restaurants?.[0]?.branches?.[0] ?? null;
  assert.ok(branch, JSON.stringify(me.body));
  const file = join(work, "sales.json");
  writeFileSync(file, JSON.stringify({ sales: fixture(branch.id) }));
  assert.match(server.cli(["demo-sales", "--file", file], ENV), /4 deneme satışı eklendi/);

  // A manual order delivered through the API: a delivery sale of 120 lira, paid in cash.
  const manual = {
    id: `manual-${randomBytes(4).toString("hex")}`,
    orderNumber: "M-100",
    orderDate: now,
    status: 0,
    totalPrice: 120,
    paymentMethod: 4,
    orderSource: { type: "Manuel", platform: "Manuel", sourceApp: "VelmorPOS" },
    client: { name: "Kapıdan Müşteri" },
    address: { address1: "Moda Cad. 1", district: "Kadıköy", city: "İstanbul" },
    products: [{ id: "l1", product: "p-Döner", count: 1, name: { tr: "Döner" }, price: 120, priceWithOption: 120, totalPrice: 120, totalPriceWithOption: 120 }],
  };
  assert.equal((await owner.call("POST", "/auth/business/packages", { order: manual })).status, 201);
  for (const statusId of [1, 2, 3, 4]) {
    const moved = await owner.call("PATCH", `/auth/business/packages/${manual.id}/status`, { statusId });
    assert.equal(moved.status, 200, JSON.stringify(moved.body));
  }
  // A Getir order as the platform stand-in writes it, still waiting for approval.
  const getir = {
    id: `getir-${randomBytes(4).toString("hex")}`,
    orderNumber: "GT-77",
    orderDate: now,
    totalPrice: 80,
    paymentMethod: 6,
    orderSource: { type: "Getir", platform: "GETIR", sourceApp: "Getir", platformOrderId: "g-77" },
    client: { name: "=Getir Müşterisi" },
    address: { address1: "Bahariye Cad. 9", district: "Kadıköy", city: "İstanbul" },
    products: [{ id: "g1", product: "p-Pide", count: 1, name: { tr: "Pide" }, price: 80 }],
  };
  assert.equal((await owner.call("POST", "/auth/business/packages", { order: getir })).status, 201);

  const context = await browser.newContext({ viewport: { width: 1400, height: 900 }, timezoneId: "Europe/Istanbul", acceptDownloads: true });
  const page = await ownerInReports(context);
  try {
    // Today: 89,99 + 60,00 − 25,00 (refund) + 120,00 (delivered order); three sales, the refund is none.
    await page.getByRole("heading", { name: "Genel Rapor", exact: true }).waitFor();
    await card(page, "Toplam Satış").getByText("₺244,99").waitFor();
    assert.equal(await card(page, "Toplam İşlem").textContent(), "3");
    assert.equal(await card(page, "Toplam Ürün").textContent(), "9");
    const classes = page.getByRole("list", { name: "Ödeme türleri" });
    assert.deepEqual((await classes.getByRole("listitem").allTextContents()).map(nbsp), ["Nakit: ₺214,99 (%87,8)", "Kredi Kartı: ₺30,00 (%12,2)"]);

    await page.getByLabel("Ödeme türü").selectOption("card");
    await card(page, "Toplam Satış").getByText("₺60,00").waitFor();
    await page.getByLabel("Ödeme türü").selectOption("cash");
    await card(page, "Toplam Satış").getByText("₺244,99").waitFor();
    assert.equal(await card(page, "Toplam İşlem").textContent(), "3");
    await page.getByLabel("Ödeme türü").selectOption("");

    await page.getByRole("button", { name: "Dün", exact: true }).click();
    await card(page, "Toplam Satış").getByText("₺100,00").waitFor();
    assert.equal(await card(page, "Toplam İşlem").textContent(), "1");

    // The sales list: search, the drawer, and the export of what is listed.
    await page.getByRole("navigation", { name: "Raporlar" }).getByRole("button", { name: "Satış Raporu" }).click();
    await page.getByRole("table", { name: "Satışlar" }).waitFor();
    await page.getByText("4 kayıt gösteriliyor").waitFor();
    await page.getByRole("searchbox", { name: "Satış ara" }).fill("masa");
    await page.getByText("2 kayıt gösteriliyor").waitFor();
    await page.getByRole("row", { name: /TT0001/ }).getByRole("button", { name: "Detay" }).click();
    const drawer = page.getByRole("dialog", { name: "Satış Detayı" });
    assert.equal(nbsp(await drawer.getByLabel("Ödeme Özeti").textContent()), "Ara Toplam₺99,99İndirim₺10,00Net Tutar₺89,99Ödeme · Nakit₺89,99");
    assert.equal(await drawer.getByRole("table", { name: "Ürünler" }).getByRole("row").count(), 4);
    await page.keyboard.press("Escape");
    const sales = await download(page, page.getByRole("button", { name: "Dışa Aktar" }));
    assert.equal(sales.name, "velmor-pos-satis-raporu.csv");
    const q = (...cells) => cells.map((c) => `"${c}"`).join(";") + "\r\n";
    assert.equal(
      sales.bytes.toString("utf8"),
      "\uFEFF" +
        q("Tarih", "Fiş No", "Sipariş Türü", "Masa", "Şube", "Ödeme Türü", "Ara Toplam", "İndirim", "Net Tutar", "Durum") +
        q(`${shown(TODAY)} 11:00`, "AA11BB", "Masa", "", branch.name, "Nakit", "0", "0", "-25", "İade Edildi") +
        q(`${shown(TODAY)} 09:30`, "TT0001", "Masa", "'=Masa 4", branch.name, "Nakit", "99,99", "10", "89,99", "Tamamlandı"),
    );
    assert.deepEqual([...sales.bytes.subarray(0, 3)], [0xef, 0xbb, 0xbf]);

    // The turnover export shows the refund under "İade".
    await page.getByRole("navigation", { name: "Raporlar" }).getByRole("button", { name: "Günlük Ciro Raporu" }).click();
    await card(page, "İade Tutarı").getByText("₺25,00").waitFor();
    const turnover = await download(page, page.getByRole("button", { name: "Dışa Aktar" }));
    assert.equal(turnover.name, `VELMOR_POS_Gunluk_Ciro_${TODAY}.csv`);
    assert.ok(
      turnover.bytes.toString("utf8").includes(q(shown(TODAY), "11:00", "AA11BB", branch.name, "—", "Adisyon", "Nakit", "Mehmet", "0", "0,00", "0,00", "25,00", "-25,00")),
      turnover.bytes.toString("utf8"),
    );

    // The delivery report counts the Getir order.
    await page.getByRole("navigation", { name: "Raporlar" }).getByRole("button", { name: "Paket Servis Raporu" }).click();
    await page.getByRole("list", { name: "Platformlar" }).getByText("Getir Yemek: 1").waitFor();
    assert.equal(await card(page, "Toplam Sipariş").textContent(), "2");
    assert.equal(nbsp(await card(page, "Toplam Ciro").textContent()), "₺200,00");

    // The server goes away: the figures stay; a period not loaded yet cannot be shown.
    await page.getByRole("navigation", { name: "Raporlar" }).getByRole("button", { name: "Genel Rapor" }).click();
    await card(page, "Toplam Satış").getByText("₺244,99").waitFor();
    await server.stop();
    await page.getByRole("button", { name: "Raporu Yenile" }).click();
    await page.getByRole("button", { name: "Raporu Yenile" }).waitFor();
    assert.equal(nbsp(await card(page, "Toplam Satış").textContent()), "₺244,99");
    const monday = new Date(now + ISTANBUL_MS).getUTCDay() === 1;
    await page.getByRole("button", { name: monday ? "Bu Ay" : "Bu Hafta", exact: true }).click();
    await page.getByText("Veriler yüklenemedi").waitFor();
    server = await startServer({ databaseUrl, port: server.port, env: ENV });
    await page.getByRole("button", { name: "Tekrar Dene" }).click();
    const withYesterday = !monday || TODAY.slice(8) !== "01";
    await card(page, "Toplam Satış").getByText(withYesterday ? "₺344,99" : "₺244,99").waitFor();
    assert.equal(await card(page, "Toplam İşlem").textContent(), withYesterday ? "4" : "3");
  } catch (error) {
    await page.screenshot({ path: join(tmpdir(), "velmor-reports-failure.png") }).catch(() => {});
    throw new Error(`${error.message}\n${server.child.log()}`);
  } finally {
    await context.close();
  }
});
