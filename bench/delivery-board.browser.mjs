// The delivery board in Debian's Chromium with 800 open orders: one search
// keystroke, and one phone keystroke in the phone order's customer dialog, each
// until the page is laid out again, next to the 16 ms frame.
//
// Run from the repository root: node bench/delivery-board.browser.mjs
import { join } from "node:path";
import { stats, withBenchPage } from "./browserPage.mjs";

const { search, phone } = await withBenchPage(join(import.meta.dirname, "delivery-board-page"), (page) => page.evaluate(() => window.runBench(8)));
console.log(`board of 800: one search keystroke → laid out (${search.length}x): ${stats(search)}   budget 16 ms`);
console.log(`customer dialog: one phone keystroke → laid out (${phone.length}x): ${stats(phone)}   budget 16 ms`);
