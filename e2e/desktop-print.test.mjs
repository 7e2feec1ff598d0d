// "Test yazdır" in the real desktop host reaches the virtual receipt printer:
// a network printer stored in this computer's local storage, the printer
// editor's test print, the bytes as the golden file pins them, and the paper
// drawn as a PNG with its Turkish letters. The host runs headless, attached
// through its remote debugging port; its pages call the server at the built
// origin, so this file runs under the port-3001 lock.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { existsSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { builtApiOrigin, hostBinary, launchHost, root, startServer, stopped, waitFor } from "./support.mjs";
import { startVirtualPrinter } from "../ui/printing/tools/virtualPrinter.mjs";
import { decode, toLines } from "../ui/printing/tools/escposView.mjs";

const DEMO_PASSWORD = "Deneme-Sifre-2024";
// The time the golden test print was rendered at.
const PRINT_TIME = "2025-03-14T16:05:00.000Z";
const golden = readFileSync(join(root, "ui", "printing", "golden", "test-print-80mm.bin"));

let work;
let server;
let printer;
let host;
let browser;
let page;

before(async () => {
  assert.ok(existsSync(hostBinary), `desktop host not built: ${hostBinary} (run make build)`);
  work = mkdtempSync(join(tmpdir(), "velmor-print-e2e-"));
  const origin = new URL(builtApiOrigin());
  assert.ok(
    origin.protocol === "http:" && ["127.0.0.1", "localhost"].includes(origin.hostname),
    `the host was built for ${origin.origin}; this test starts a loopback server only`,
  );
  server = await startServer({ databaseUrl: `sqlite:${join(work, "velmor.db")}`, port: Number(origin.port || 80) });
  server.cli(["seed-demo"], { VELMOR_DEMO_PASSWORD: DEMO_PASSWORD });
  printer = await startVirtualPrinter({ port: 0, outDir: join(work, "printer") });

  ({ child: host, browser, page } = await launchHost(join(work, "profile")));
});

after(async () => {
  await browser?.close().catch(() => {});
  await stopped(host);
  await printer?.close();
  await server?.stop();
  if (work) rmSync(work, { recursive: true, force: true });
});

async function failure(error) {
  await page?.screenshot({ path: join(tmpdir(), "velmor-desktop-print-failure.png") }).catch(() => {});
  return new Error(`${error.message}\n${host?.log()}\n${server?.child.log()}`);
}

test("the printer editor's test print reaches the virtual printer as the golden bytes and a drawn paper", async () => {
  try {
    const email = page.getByLabel("E-posta");
    await email.waitFor({ timeout: 30_000 });
    await email.fill("owner@demo.velmor");
    await page.getByLabel("Şifre", { exact: true }).fill(DEMO_PASSWORD);
    await page.getByRole("button", { name: /Giriş Yap/ }).click();
    await page.getByRole("button", { name: /Demo Restoran/ }).click({ timeout: 30_000 });
    await page.getByLabel("Şubeler").getByRole("button").first().click();
    await page.getByRole("button", { name: "Ayarlar" }).click({ timeout: 30_000 });

    // The printer as the settings screen stores it on this computer: 80 mm paper,
    // drawer and cut on, the header note of the golden paper.
    const restaurantId = await page.evaluate(async (api) => {
      const session = await fetch(`${api}/auth/business/session`, { credentials: "include" });
      return (await session.json()).restaurants[0].id;
    }, builtApiOrigin());
    await page.evaluate(
      ([key, settings]) => localStorage.setItem(key, JSON.stringify(settings)),
      [
        `velmor-pos-printers:${restaurantId}`,
        {
          printers: [
            { id: "sanal-1", name: "Sanal Yazıcı", connection: "network", address: "127.0.0.1", port: printer.port,
              role: "receipt", copies: 1, autoCut: true, openDrawer: true, enabled: true },
          ],
          layout: { paperWidth: 80, headerNote: "Tel: 0212 000 00 00" },
        },
      ],
    );
    await page.getByRole("navigation", { name: "Ayarlar" }).getByRole("button", { name: "Yazıcı" }).click();
    await page.getByRole("listitem").filter({ hasText: "Sanal Yazıcı" }).getByRole("button", { name: "Düzenle" }).click();

    // The sample order is dated now; the page's clock is set to the golden paper's time.
    await page.evaluate((fixed) => {
      const at = Date.parse(fixed);
      const RealDate = Date;
      window.Date = class extends RealDate {
        constructor(...args) {
          if (args.length > 0) super(...args);
          else super(at);
        }
        static now() {
          return at;
        }
      };
    }, PRINT_TIME);
    await page.getByRole("button", { name: "Test yazdır" }).click();
    await page.getByText("Test fişi yazıcıya gönderildi.").waitFor({ timeout: 30_000 });
  } catch (error) {
    throw await failure(error);
  }

  const [job] = await printer.waitForJobs(1);
  assert.ok(job.bytes.equals(golden), "the printer received the golden test print byte for byte");
  assert.equal(job.binPath, join(work, "printer", "job-0001.bin"));
  assert.ok(readFileSync(job.binPath).equals(golden));

  // The picture: a PNG as wide as 80 mm paper, drawn from the same lines as the golden file.
  assert.equal(job.error, null);
  const png = readFileSync(job.pngPath);
  assert.equal(png.subarray(1, 4).toString(), "PNG");
  assert.equal(png.readUInt32BE(16), 576);
  assert.deepEqual(job.lines, toLines(decode([...golden])));
  const text = readFileSync(job.txtPath, "utf8");
  for (const turkish of ["ÖRNEK RESTORAN", "Sipariş No", "Ayşe Yılmaz", "Bağdat Cad. No: 12 D: 4, Kadıköy / İstanbul", "2 x Adana Dürüm", "Zili çalmayın, kapıya bırakın.", "Müşteri Notu"]) {
    assert.ok(text.includes(turkish), `the paper shows "${turkish}"`);
  }
  assert.match(text, /\[cut\]/);

  // The printer sound that followed is part of the built pages, and the host's engine reads it.
  const sound = await page.evaluate(
    () =>
      new Promise((resolve) => {
        const audio = new Audio("sounds/yazici-sesi.mp3");
        audio.addEventListener("loadedmetadata", () => resolve({ duration: audio.duration }));
        audio.addEventListener("error", () => resolve({ error: audio.error?.message ?? "error" }));
      }),
  );
  assert.ok(sound.duration > 0 && sound.duration < 1, JSON.stringify(sound));
});
