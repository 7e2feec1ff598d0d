// The order screen in Debian's Chromium: opening it over the 2,000-product menu
// and one search keystroke until the updated list is laid out, next to the
// 16 ms frame.
//
// Run from the repository root: node bench/order-entry.browser.mjs
import { join } from "node:path";
import { stats, withBenchPage } from "./browserPage.mjs";

const { open, keys } = await withBenchPage(join(import.meta.dirname, "order-entry-page"), (page) => page.evaluate(() => window.runBench(12)));
// The first opening also compiles the code: report the warm ones.
console.log(`opening the screen (warm, ${open.length - 1}x): ${stats(open.slice(1))}   budget 16 ms`);
console.log(`one search keystroke → updated list (${keys.length}x): ${stats(keys)}   budget 16 ms`);
