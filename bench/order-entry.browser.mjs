// The order screen in Debian's Chromium: opening it over the 2,000-product menu
// and one search keystroke until the updated list is laid out, next to the
// 16 ms frame. Builds bench/order-entry-page with Vite into a temporary folder
// and serves it on 127.0.0.1.
//
// Run from the repository root: node bench/order-entry.browser.mjs
import { createServer } from "node:http";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { extname, join, resolve } from "node:path";
import { build } from "vite";
import react from "@vitejs/plugin-react";
import { launchChromium } from "../e2e/support.mjs";

const here = import.meta.dirname;
const out = mkdtempSync(join(tmpdir(), "velmor-order-entry-bench-"));
await build({ root: join(here, "order-entry-page"), base: "./", logLevel: "warn", plugins: [react()], build: { outDir: out, emptyOutDir: true, target: "chrome102" } });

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
  const { open, keys } = await page.evaluate(() => window.runBench(12));
  const stats = (list) => {
    const sorted = [...list].sort((a, b) => a - b);
    const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
    return `median ${at(0.5).toFixed(1)} ms, p90 ${at(0.9).toFixed(1)} ms, min ${sorted[0].toFixed(1)} ms`;
  };
  // The first opening also compiles the code: report the warm ones.
  console.log(`opening the screen (warm, ${open.length - 1}x): ${stats(open.slice(1))}   budget 16 ms`);
  console.log(`one search keystroke → updated list (${keys.length}x): ${stats(keys)}   budget 16 ms`);
} finally {
  await browser.close();
  server.close();
  rmSync(out, { recursive: true, force: true });
}
