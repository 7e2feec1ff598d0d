// The delivery board in Debian's Chromium with 800 open orders: one search
// keystroke, and one phone keystroke in the phone order's customer dialog, each
// until the page is laid out again, next to the 16 ms frame. Builds
// bench/delivery-board-page with Vite into a temporary folder and serves it on 127.0.0.1.
//
// Run from the repository root: node bench/delivery-board.browser.mjs
import { createServer } from "node:http";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { extname, join, resolve } from "node:path";
import { build } from "vite";
import react from "@vitejs/plugin-react";
import { launchChromium } from "../e2e/support.mjs";

const here = import.meta.dirname;
const out = mkdtempSync(join(tmpdir(), "velmor-delivery-board-bench-"));
await build({ root: join(here, "delivery-board-page"), base: "./", logLevel: "warn", plugins: [react()], build: { outDir: out, emptyOutDir: true, target: "chrome102" } });

const types = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css" };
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
  const { search, phone } = await page.evaluate(() => window.runBench(8));
  const stats = (list) => {
    const sorted = [...list].sort((a, b) => a - b);
    const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
    return `median ${at(0.5).toFixed(1)} ms, p90 ${at(0.9).toFixed(1)} ms, min ${sorted[0].toFixed(1)} ms`;
  };
  console.log(`board of 800: one search keystroke → laid out (${search.length}x): ${stats(search)}   budget 16 ms`);
  console.log(`customer dialog: one phone keystroke → laid out (${phone.length}x): ${stats(phone)}   budget 16 ms`);
} finally {
  await browser.close();
  server.close();
  rmSync(out, { recursive: true, force: true });
}
