// Shared by the browser benches: builds a bench page folder with Vite into a
// temporary folder, serves it on 127.0.0.1 and opens it in Debian's Chromium.
import { createServer } from "node:http";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { basename, extname, join, resolve } from "node:path";
import { build } from "vite";
import react from "@vitejs/plugin-react";
import { launchChromium } from "../e2e/support.mjs";

const types = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css" };

/** Runs `measure(page)` on the built page of `pageDir` once its `window.runBench` exists. */
export async function withBenchPage(pageDir, measure) {
  const out = mkdtempSync(join(tmpdir(), `velmor-${basename(pageDir)}-bench-`));
  await build({ root: pageDir, base: "./", logLevel: "warn", plugins: [react()], build: { outDir: out, emptyOutDir: true, target: "chrome102" } });

  const server = createServer((req, res) => {
    const path = resolve(out, `.${new URL(req.url, "http://x").pathname.replace(/\/$/, "/index.html")}`);
    if (!path.startsWith(out)) return res.writeHead(404).end();
    let body;
    try {
      body = readFileSync(path);
    } catch {
      return res.writeHead(404).end();
    }
    res.writeHead(200, { "content-type": types[extname(path)] ?? "application/octet-stream" }).end(body);
  });
  await new Promise((ok) => server.listen(0, "127.0.0.1", ok));

  const browser = await launchChromium();
  try {
    const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
    await page.goto(`http://127.0.0.1:${server.address().port}/index.html`);
    await page.waitForFunction(() => "runBench" in window);
    return await measure(page);
  } finally {
    await browser.close();
    server.close();
    rmSync(out, { recursive: true, force: true });
  }
}

/** Median, p90 and minimum of a list of milliseconds, as one line. */
export function stats(list) {
  const sorted = [...list].sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
  return `median ${at(0.5).toFixed(1)} ms, p90 ${at(0.9).toFixed(1)} ms, min ${sorted[0].toFixed(1)} ms`;
}
