// The desktop host as the home of the page's own browser services, against the
// real server: downloads into the download folder (never overwriting, refused
// from a foreign origin, each reported to the page), the save dialog of the
// File System Access API, window.print() through the print dialog to a PDF
// file, and a PDF in a frame shown by the built-in viewer. The dialogs are
// answered through VELMOR_TEST_DIALOG_ANSWER; the download folder comes from
// the XDG user-dirs file. The pages call the server at the built origin, so
// this file runs under the port-3001 lock.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { inflateSync } from "node:zlib";
import { builtApiOrigin, hostBinary, launchHost, startServer, stopped, waitFor } from "./support.mjs";

const DEMO_PASSWORD = "Deneme-Sifre-2024";

let work;
let downloads;
let answerFile;
let server;
let host;
let browser;
let page;

before(async () => {
  assert.ok(existsSync(hostBinary), `desktop host not built: ${hostBinary} (run make build)`);
  work = mkdtempSync(join(tmpdir(), "velmor-files-e2e-"));
  downloads = join(work, "İndirilenler");
  mkdirSync(join(work, "config"));
  writeFileSync(join(work, "config", "user-dirs.dirs"), `XDG_DOWNLOAD_DIR="${downloads}"\n`);
  answerFile = join(work, "dialog-answer");
  writeFileSync(answerFile, "cancel");

  const origin = new URL(builtApiOrigin());
  assert.ok(
    origin.protocol === "http:" && ["127.0.0.1", "localhost"].includes(origin.hostname),
    `the host was built for ${origin.origin}; this test starts a loopback server only`,
  );
  server = await startServer({ databaseUrl: `sqlite:${join(work, "velmor.db")}`, port: Number(origin.port || 80) });
  server.cli(["seed-demo"], { VELMOR_DEMO_PASSWORD: DEMO_PASSWORD });


  ({ child: host, browser, page } = await launchHost(join(work, "profile"), {
    XDG_CONFIG_HOME: join(work, "config"),
    VELMOR_TEST_DIALOG_ANSWER: answerFile,
  }));
  try {
    const email = page.getByLabel("E-posta");
    await email.waitFor({ timeout: 30_000 });
    await email.fill("owner@demo.velmor");
    await page.getByLabel("Şifre", { exact: true }).fill(DEMO_PASSWORD);
    await page.getByRole("button", { name: /Giriş Yap/ }).click();
    await page.getByRole("button", { name: /Demo Restoran/ }).click({ timeout: 30_000 });
    await page.getByLabel("Şubeler").getByRole("button").first().click();
    await page.getByRole("button", { name: /Kasa İşlemleri/ }).waitFor({ timeout: 30_000 });
  } catch (error) {
    throw await failure(error);
  }
});

after(async () => {
  await browser?.close().catch(() => {});
  await stopped(host);
  await server?.stop();
  if (work) rmSync(work, { recursive: true, force: true });
});

async function failure(error) {
  await page?.screenshot({ path: join(tmpdir(), "velmor-desktop-files-failure.png") }).catch(() => {});
  return new Error(`${error.message}\n${host?.log()}\n${server?.child.log()}`);
}

/** Clicks an <a download> of a blob made from `text` in the page. */
function clickDownload({ text, type, name }) {
  return page.evaluate(
    ({ text, type, name }) => {
      const link = document.createElement("a");
      link.href = URL.createObjectURL(new Blob([text], { type }));
      link.download = name;
      document.body.append(link);
      link.click();
      link.remove();
    },
    { text, type, name },
  );
}

/** Share of pixels in a screenshot (PNG, 8-bit RGBA or RGB) that are pure enough red. */
function redShare(png) {
  let at = 8;
  let width = 0;
  let height = 0;
  let channels = 4;
  const data = [];
  while (at < png.length) {
    const length = png.readUInt32BE(at);
    const kind = png.toString("latin1", at + 4, at + 8);
    const body = png.subarray(at + 8, at + 8 + length);
    if (kind === "IHDR") {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      channels = body[9] === 6 ? 4 : 3;
    } else if (kind === "IDAT") data.push(body);
    at += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const previous = Buffer.alloc(stride);
  const line = Buffer.alloc(stride);
  let red = 0;
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const row = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; x++) {
      const a = x >= channels ? line[x - channels] : 0;
      const b = previous[x];
      const c = x >= channels ? previous[x - channels] : 0;
      const p = a + b - c;
      const paeth = Math.abs(p - a) <= Math.abs(p - b) && Math.abs(p - a) <= Math.abs(p - c) ? a : Math.abs(p - b) <= Math.abs(p - c) ? b : c;
      const predictor = [0, a, b, (a + b) >> 1, paeth][filter];
      line[x] = (row[x] + predictor) & 0xff;
    }
    for (let x = 0; x < stride; x += channels) if (line[x] > 200 && line[x + 1] < 60 && line[x + 2] < 60) red++;
    line.copy(previous);
  }
  return red / (width * height);
}

/** A one-page A4 PDF: a red rectangle over most of the page and a line of text. */
function redPdf() {
  const content = "1 0 0 rg 40 40 515 760 re f\nBT /F1 36 Tf 0 0 1 rg 80 420 Td (Fatura) Tj ET\n";
  const objects = [
    "<< /Type /Catalog /Pages 2 0 R >>",
    "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
    `<< /Length ${content.length} >>\nstream\n${content}endstream`,
    "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
  ];
  let out = "%PDF-1.4\n";
  const offsets = [];
  objects.forEach((body, i) => {
    offsets.push(out.length);
    out += `${i + 1} 0 obj\n${body}\nendobj\n`;
  });
  const xref = out.length;
  out += `xref\n0 ${objects.length + 1}\n0000000000 65535 f \n`;
  for (const offset of offsets) out += `${String(offset).padStart(10, "0")} 00000 n \n`;
  out += `trailer\n<< /Size ${objects.length + 1} /Root 1 0 R >>\nstartxref\n${xref}\n%%EOF\n`;
  return Buffer.from(out, "latin1");
}

/** The text of a finished PDF file (pdftotext), or null while it is still being written. */
function pdfText(path) {
  if (!existsSync(path) || !readFileSync(path).includes("%%EOF")) return null;
  const run = spawnSync("pdftotext", ["-enc", "UTF-8", path, "-"], { encoding: "utf8" });
  return run.status === 0 ? run.stdout : null;
}

test("downloads land in the download folder with the page's bytes, never overwrite, and a foreign one is refused", async () => {
  try {
    // A report export as the page makes it: UTF-8 with a byte order mark, ";" and CR LF.
    const csv = '\ufeff"Tarih";"Fiş No";"Net Tutar"\r\n"14.03.2025 19:05";"A-17";"1250.5"\r\n"14.03.2025 19:40";"\'=1+2";"-12"\r\n';
    const name = "velmor-pos-satis-raporu.csv";
    await clickDownload({ text: csv, type: "text/csv;charset=utf-8", name });
    await page.getByText(`${name} indirildi`).waitFor({ timeout: 30_000 });
    assert.ok(readFileSync(join(downloads, name)).equals(Buffer.from(csv, "utf8")), "the file holds the page's exact bytes");

    await clickDownload({ text: "ikinci", type: "text/csv", name });
    await page.getByText("velmor-pos-satis-raporu (1).csv indirildi").waitFor({ timeout: 30_000 });
    assert.equal(readFileSync(join(downloads, "velmor-pos-satis-raporu (1).csv"), "utf8"), "ikinci");
    assert.ok(readFileSync(join(downloads, name)).equals(Buffer.from(csv, "utf8")), "the first file is kept");

    // A document of another origin inside the window (a sandboxed frame has an
    // origin of its own) offers a file: refused, and the page is told.
    await page.evaluate(() => {
      const script = `const link = document.createElement("a");
        link.href = URL.createObjectURL(new Blob(["yabancı;dosya"], { type: "text/csv" }));
        link.download = "yabanci.csv"; document.body.append(link); link.click();`;
      const frame = document.createElement("iframe");
      frame.sandbox = "allow-scripts allow-downloads";
      frame.src = URL.createObjectURL(new Blob([`<body><script>${script}</script></body>`], { type: "text/html" }));
      document.body.append(frame);
    });
    await page.getByText("yabanci.csv indirilmedi").waitFor({ timeout: 30_000 });
    assert.deepEqual(readdirSync(downloads).sort(), ["velmor-pos-satis-raporu (1).csv", name]);
  } catch (error) {
    throw await failure(error);
  }
});

test("the page's save dialog writes the chosen file; a cancel writes nothing", async () => {
  const chosen = join(work, "restoran-menu-qr.pdf");
  const save = (bytes) =>
    page.evaluate(async (bytes) => {
      try {
        const handle = await window.showSaveFilePicker({
          suggestedName: "restoran-menu-qr.pdf",
          types: [{ description: "PDF belgesi", accept: { "application/pdf": [".pdf"] } }],
        });
        const writable = await handle.createWritable();
        await writable.write(new Uint8Array(bytes));
        await writable.close();
        return `${handle.name} kaydedildi.`;
      } catch (error) {
        return error.name;
      }
    }, [...bytes]);

  writeFileSync(answerFile, "cancel");
  assert.equal(await save(Buffer.from("iptal")), "AbortError");
  assert.equal(existsSync(chosen), false);

  writeFileSync(answerFile, `file:${chosen}`);
  const pdf = redPdf();
  assert.equal(await save(pdf), "restoran-menu-qr.pdf kaydedildi.");
  assert.ok(readFileSync(chosen).equals(pdf));
});

test("window.print() of the page and of a frame prints the page to the PDF file chosen in the dialog; a cancel prints nothing", async () => {
  try {
    const printed = join(work, "yazdir");
    mkdirSync(printed);

    writeFileSync(answerFile, "cancel");
    await page.evaluate(() => window.print());
    writeFileSync(answerFile, `file:${join(printed, "sayfa.pdf")}`);
    await page.evaluate(() => window.print());
    // A cancelled dialog leaves the printer free: the next print runs.
    const text = await waitFor(() => pdfText(join(printed, "sayfa.pdf")), "the printed PDF");
    for (const line of ["Kasa İşlemleri", "Demo Restoran", "Sistem Durumu"]) {
      assert.ok(text.includes(line), `the PDF holds "${line}":\n${text}`);
    }

    await page.evaluate(
      () =>
        new Promise((loaded) => {
          const frame = document.createElement("iframe");
          frame.id = "yazdirma-cercevesi";
          frame.srcdoc = "<p>Kasa kapanış fişi · Nakit 1.250,50 ₺</p>";
          frame.onload = loaded;
          document.body.append(frame);
        }),
    );
    writeFileSync(answerFile, `file:${join(printed, "cerceve.pdf")}`);
    await page.evaluate(() => document.getElementById("yazdirma-cercevesi").contentWindow.print());
    const frameText = await waitFor(() => pdfText(join(printed, "cerceve.pdf")), "the PDF printed from a frame");
    assert.ok(frameText.includes("Kasa kapanış fişi"), frameText);
    await page.evaluate(() => document.getElementById("yazdirma-cercevesi").remove());
    assert.deepEqual(readdirSync(printed).sort(), ["cerceve.pdf", "sayfa.pdf"]);
  } catch (error) {
    throw await failure(error);
  }
});

test("a PDF in a frame of the page is shown by the built-in viewer", async () => {
  try {
    await page.evaluate((bytes) => {
      const frame = document.createElement("iframe");
      frame.id = "fatura-pdf";
      frame.style.cssText = "position:fixed;inset:0;width:100vw;height:100vh;border:0;z-index:1000;background:#fff";
      frame.src = URL.createObjectURL(new Blob([new Uint8Array(bytes)], { type: "application/pdf" }));
      document.body.append(frame);
    }, [...redPdf()]);
    // The viewer draws the red page; an empty or refused frame stays white.
    await waitFor(async () => redShare(await page.screenshot()) > 0.2, "the PDF page on screen");
    await page.evaluate(() => document.getElementById("fatura-pdf").remove());
  } catch (error) {
    throw await failure(error);
  }
});

test("the page's own full-screen request is granted", async () => {
  const state = await page.evaluate(async () => {
    await document.documentElement.requestFullscreen();
    const on = document.fullscreenElement === document.documentElement;
    await document.exitFullscreen();
    return { on, off: document.fullscreenElement === null };
  });
  assert.deepEqual(state, { on: true, off: true });
});
