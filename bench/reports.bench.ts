// The interface's share of a month of sales: 60,000 records (about the size
// `demo-sales --generate 60000 --days 30` makes) read from the answer text,
// normalised, and turned into the figures of the reports a user opens.
//
// Run from the repository root: npx vitest bench --run --config ui/vite.config.ts --dir bench reports
import "../ui/reports/pinTimezone";
import { bench, describe } from "vitest";
import { buildOverview } from "../ui/reports/overview";
import { normalizeSales, salesInPeriod, type SaleRecord } from "../ui/reports/saleRecord";
import { listSalesRows, salesRow } from "../ui/reports/salesList";
import { listTurnover, turnoverFigures, turnoverRow } from "../ui/reports/turnover";
import { productRows } from "../ui/reports/products";
import { methodRows, paymentEntries } from "../ui/reports/payments";
import { staffRows } from "../ui/reports/staff";
import { ticketRows } from "../ui/reports/tickets";

const COUNT = 60_000;
// Few rounds: each reads a 55 MB answer.
const ROUNDS = { time: 0, iterations: 6, warmupIterations: 1 };
const DAYS = 30;
const BRANCHES = [
  { id: "b1", name: "Moda", role: "" },
  { id: "b2", name: "Kadıköy", role: "" },
];
const MONTH = { from: "2026-11-01T00:00", to: "2026-11-30T23:59" };
const PRODUCTS = Array.from({ length: 120 }, (_, i) => ({ id: `p${i}`, name: `Ürün ${i}`, category: `Kategori ${i % 12}`, unit: 2500 + (i % 17) * 500 }));
const METHODS = [
  [4, "Nakit", "cash"],
  [5, "Kredi Kartı", "card"],
  [6, "Online", "online"],
  [9, "Multinet", "meal"],
  [27, "Ticket QR Kod", "qr"],
] as const;

// A small deterministic generator, so every run measures the same month.
let seed = 7;
const rand = (n: number) => {
  seed = (seed * 1103515245 + 12345) & 0x7fffffff;
  return seed % n;
};

function sale(i: number) {
  const start = Date.UTC(2026, 9, 31, 21, 0);
  const soldAt = start + Math.floor((i / COUNT) * DAYS * 86400_000) + rand(3600_000);
  const source = (["table", "quick", "package"] as const)[rand(3)];
  const lines = Array.from({ length: 1 + rand(6) }, () => {
    const p = PRODUCTS[rand(PRODUCTS.length)];
    const qty = 1 + rand(3);
    return { productId: p.id, name: p.name, portion: "", categoryName: p.category, qty, unitMinor: p.unit, lineMinor: qty * p.unit, addedBy: `Garson ${rand(8)}`, addedAt: new Date(soldAt - 1800_000).toISOString() };
  });
  const grossMinor = lines.reduce((s, l) => s + l.lineMinor, 0);
  const refund = rand(100) === 0;
  const discountMinor = refund || rand(5) ? 0 : Math.floor(grossMinor / 10);
  const [methodId, name, cls] = METHODS[rand(METHODS.length)];
  return {
    id: `s${i}`,
    kind: refund ? "REFUND" : "SALE",
    source,
    origin: source === "package" ? "package" : undefined,
    ref: `ref-${i}-abcdef`,
    orderNumber: source === "package" ? `P${i}` : undefined,
    soldAt: new Date(soldAt).toISOString(),
    openedAt: new Date(soldAt - 3600_000).toISOString(),
    branchId: BRANCHES[rand(2)].id,
    salonName: source === "table" ? "Salon" : undefined,
    tableName: source === "table" ? `Masa ${rand(30)}` : undefined,
    closedBy: `Kasiyer ${rand(3)}`,
    grossMinor,
    discountMinor,
    paidMinor: refund ? grossMinor : undefined,
    payments: [{ methodId, name, class: cls, amountMinor: refund ? grossMinor : grossMinor - discountMinor }],
    lines,
    cancelled: rand(20) === 0 ? [{ name: "Ayran", qty: 1, unitMinor: 1500, by: "Garson 1", at: new Date(soldAt - 600_000).toISOString() }] : [],
  };
}

const answer = JSON.stringify({ sales: Array.from({ length: COUNT }, (_, i) => sale(i)) });
const records: SaleRecord[] = normalizeSales(JSON.parse(answer));
console.log(`${COUNT} sales, answer ${(answer.length / 1e6).toFixed(1)} MB`);

describe("a month of 60,000 sales", () => {
  bench("read: JSON.parse + normalise", () => {
    normalizeSales(JSON.parse(answer));
  }, ROUNDS);
  bench("read + Genel Rapor ('Bu Ay' → figures)", () => {
    buildOverview(normalizeSales(JSON.parse(answer)), { period: MONTH, branch: "", payClass: "" }, BRANCHES);
  }, ROUNDS);
  bench("Satış Raporu: rows, filter and sort", () => {
    listSalesRows(records.map((s) => salesRow(s, BRANCHES)), { period: MONTH, payment: "", branch: "", search: "", newestFirst: true });
  }, ROUNDS);
  bench("Günlük Ciro Raporu: rows and figures", () => {
    const rows = listTurnover(records.map((s) => turnoverRow(s, BRANCHES)), { period: MONTH, branch: "", hall: "", payment: "", channel: "", staff: "", search: "" });
    turnoverFigures(rows);
  }, ROUNDS);
  bench("Ürün, Ödeme, Personel and Masa reports", () => {
    const inMonth = salesInPeriod(records, MONTH);
    productRows(inMonth, [], BRANCHES);
    methodRows(paymentEntries(inMonth, BRANCHES), "", "", null);
    staffRows(inMonth);
    ticketRows(inMonth);
  }, ROUNDS);
});
