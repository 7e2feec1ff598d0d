// Taking the money at a busy hour: CASHIERS cashier logins of one branch collect 40-line
// table sales at the same time, each one after the other as fast as the server answers,
// into the one drawer of the branch (every collect of a drawer takes its lock, so this is
// the worst case). Prints the collect's median, p95, p99 and the sales per second, on a
// SQLite file and, when VELMOR_TEST_POSTGRES_URL is set (scripts/with-postgres.sh), on
// PostgreSQL.
//
//   node bench/collect.mjs [--sales 50] [--cashiers 8] [--lines 40]
//   scripts/with-postgres.sh node bench/collect.mjs
//   (VELMOR_BUILD_DIR selects the build folder; default "build")
import { randomBytes, randomUUID } from "node:crypto";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { performance } from "node:perf_hooks";
import { parseArgs } from "node:util";
import { apiUser, postgresUrl, serverBinary, startServer } from "../e2e/support.mjs";

const { values } = parseArgs({
  options: {
    sales: { type: "string", default: "50" },
    cashiers: { type: "string", default: "8" },
    lines: { type: "string", default: "40" },
  },
});
const SALES = Number(values.sales);
const CASHIERS = Number(values.cashiers);
const LINES = Number(values.lines);
const PASSWORD = `Bench-${randomBytes(9).toString("base64url")}`;

const quantile = (list, q) => [...list].sort((a, b) => a - b)[Math.min(list.length - 1, Math.floor(list.length * q))];

// A table sale as the payment screen sends it: LINES lines, a discount, cash and card.
function tableSale(cashier) {
  const requestId = randomUUID();
  const lines = Array.from({ length: LINES }, (_, i) => ({
    productId: `urun-${i}`,
    name: `Ürün ${i}`,
    categoryId: `kat-${i % 6}`,
    categoryName: `Kategori ${i % 6}`,
    qty: 1 + (i % 3),
    unitMinor: 2500 + i * 125,
    portion: i % 4 === 0 ? "Büyük" : "",
    removed: i % 5 === 0 ? ["Soğan"] : [],
    side: "",
    addedBy: "Garson",
    addedAt: new Date().toISOString(),
  }));
  const gross = lines.reduce((sum, l) => sum + l.qty * l.unitMinor, 0);
  const discount = 1000;
  const cash = 5000;
  const text = (minor) => `${Math.floor(minor / 100)}.${String(minor % 100).padStart(2, "0")}`;
  return {
    kind: "SALE",
    source: "table",
    requestId,
    tenders: [
      { methodId: 4, amount: text(cash) },
      { methodId: 5, amount: text(gross - discount - cash) },
    ],
    stock: {
      saleId: requestId,
      ref: `masa-${cashier}`,
      lines: lines.map((l) => ({ productKey: l.productId, qty: l.qty, mode: "recipe", portionFactor: "1", removedItemIds: [] })),
    },
    sale: { tableName: `Salon ${cashier + 1}`, salonName: "Salon", guests: 4, openedAt: new Date().toISOString(), closedBy: "Kasiyer", discountMinor: discount, lines },
    guestCheck: {
      tableName: `Salon ${cashier + 1}`,
      lines: lines.map((l) => ({ name: l.portion ? `${l.name} - ${l.portion}` : l.name, quantity: l.qty, grossTotalMinor: l.qty * l.unitMinor })),
      discountMinor: discount,
    },
  };
}

async function collectSales(session, cashier, count) {
  const times = [];
  for (let i = 0; i < count; i++) {
    const start = performance.now();
    const answer = await session.call("POST", "/auth/business/cash/collect", tableSale(cashier));
    times.push(performance.now() - start);
    if (answer.status !== 200) throw new Error(`collect ${answer.status}: ${JSON.stringify(answer.body)}`);
  }
  return times;
}

async function run(label, databaseUrl) {
  const server = await startServer({ databaseUrl });
  try {
    const seeded = server.cli(["seed-demo"], { VELMOR_DEMO_PASSWORD: PASSWORD });
    const code = seeded.match(/Restoran Id (\d+)/)[1];
    const emails = Array.from({ length: CASHIERS }, (_, i) => `kasiyer${i + 1}@demo.velmor`);
    for (const [i, email] of emails.entries()) {
      server.cli(["add-user", "--restaurant-code", code, "--email", email, "--name", `Kasiyer ${i + 1}`, "--role", "kasa"], { VELMOR_PASSWORD: PASSWORD });
    }
    const cashiers = await Promise.all(emails.map((email) => apiUser(server.origin, email, PASSWORD)));
    const opened = await cashiers[0].call("POST", "/auth/business/cash/open", { openingAmount: "500.00", requestId: randomUUID() });
    if (opened.status !== 200) throw new Error(`open: ${opened.status} ${JSON.stringify(opened.body)}`);

    await collectSales(cashiers[0], 0, 10); // warm-up
    const started = performance.now();
    const times = (await Promise.all(cashiers.map((c, i) => collectSales(c, i, SALES)))).flat();
    const seconds = (performance.now() - started) / 1000;
    const state = await cashiers[0].call("GET", "/auth/business/cash");
    const expected = (10 + CASHIERS * SALES) * 5000;
    if (state.body.session.salesMinor !== expected) throw new Error(`drawer holds ${state.body.session.salesMinor}, expected ${expected}`);
    return `| ${label} | ${times.length} | ${quantile(times, 0.5).toFixed(1)} ms | ${quantile(times, 0.95).toFixed(1)} ms | ${quantile(times, 0.99).toFixed(1)} ms | ${(times.length / seconds).toFixed(0)} |`;
  } catch (error) {
    console.error(server.child.log());
    throw error;
  } finally {
    await server.stop();
  }
}

const dir = mkdtempSync(join(tmpdir(), "velmor-collect-bench-"));
try {
  console.log(`velmor-server: ${serverBinary}`);
  console.log(`${CASHIERS} cashiers × ${SALES} sales of ${LINES} lines each, one drawer`);
  console.log("| database | collects | median | p95 | p99 | sales/s |");
  console.log("|---|---|---|---|---|---|");
  console.log(await run("SQLite (WAL, synchronous=FULL)", `sqlite:${join(dir, "bench.db")}`));
  if (postgresUrl) console.log(await run("PostgreSQL", postgresUrl));
  else console.log("(PostgreSQL skipped: run through scripts/with-postgres.sh)");
} finally {
  rmSync(dir, { recursive: true, force: true });
}
