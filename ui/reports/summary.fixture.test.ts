// The overview figures the server sums (fixtures/report-summary.json, which the
// server's tests check it answers for fixtures/report-sales.json) must be the figures
// this interface works out from the same records, under every branch and payment
// filter the overview offers.
import "./pinTimezone";
import { readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";

import type { BranchAccess } from "../core/session";
import { buildOverview, OVERVIEW_CLASSES, type OverviewClass } from "./overview";
import { normalizeSales } from "./saleRecord";
import { normalizeSummary, overviewOfSummary } from "./summary";

const fixtures = join(dirname(fileURLToPath(import.meta.url)), "../../fixtures");
const read = (name: string) => JSON.parse(readFileSync(join(fixtures, name), "utf8"));
const records = read("report-sales.json") as { periods: Array<{ name: string; from: string; to: string }>; sales: unknown[] };
const expected = read("report-summary.json") as { periods: Array<{ name: string; summary: unknown }> };

const MODA: BranchAccess = { id: "b1", name: "Moda", role: "Yönetici" };
const KADIKOY: BranchAccess = { id: "b2", name: "Kadıköy", role: "Yönetici" };

describe("the overview summed by the server", () => {
  const sales = normalizeSales({ sales: records.sales });

  it("reads every record of the fixture", () => {
    expect(sales.map((s) => s.id)).toEqual(records.sales.map((s) => (s as { id: string }).id));
  });

  // With two branches a sale without a branch is "Belirsiz"; with one, it is that branch's.
  it.each([
    ["two branches", [MODA, KADIKOY]],
    ["one branch", [MODA]],
  ])("equals the figures worked out from the records, with %s, for every filter", (_, branches) => {
    for (const period of records.periods) {
      const answer = expected.periods.find((p) => p.name === period.name);
      expect(answer, period.name).toBeDefined();
      const summary = normalizeSummary(answer!.summary);
      for (const branch of ["", ...branches.map((b) => b.name), "Belirsiz"])
        for (const payClass of ["", ...OVERVIEW_CLASSES.map(([cls]) => cls)] as Array<OverviewClass | "">) {
          const filter = { period, branch, payClass };
          expect(overviewOfSummary(summary, filter, branches), `${period.name} ${branch} ${payClass}`).toEqual(buildOverview(sales, filter, branches));
        }
    }
  });

  it("holds the hand-worked figures of the first day", () => {
    const day = records.periods[0];
    const o = overviewOfSummary(normalizeSummary(expected.periods.find((p) => p.name === day.name)!.summary), { branch: "", payClass: "" }, [MODA, KADIKOY]);
    // 89.99 + 45 + 135 − 25 (refund) + 0 + 40 (a discount given as text reads 0) + 90 + 30 + the first millisecond's 20.
    expect(o.totalMinor).toBe(8999 + 4500 + 13500 - 2500 + 0 + 4000 + 9000 + 3000 + 2000);
    expect(o.count).toBe(8);
    // 3 × 33.33 with 10 lira off: 29.99, 30.00, 30.00 (the leftover kuruş of the discount goes to the first line).
    expect(o.products.find((p) => p.name === "Lahmacun")).toEqual({ name: "Lahmacun", qty: 1, amountMinor: 3000 });
    expect(o.products.find((p) => p.name === "Köfte")).toEqual({ name: "Köfte", qty: 2, amountMinor: 2999 + 3000 });
    // 15 lira off 80 + 30 + 30: an unnamed line is "—" in "Kategorisiz"; the line without quantity is left out.
    expect(o.products.find((p) => p.name === "—")).toEqual({ name: "—", qty: 1, amountMinor: 2678 });
    expect(o.products.find((p) => p.name === "Pide")).toEqual({ name: "Pide", qty: 3, amountMinor: 3000 + 7143 });
    expect(o.hours[23]).toEqual({ hour: 23, amountMinor: 9000 + 3000, count: 2 });
    expect(o.hours[0]).toEqual({ hour: 0, amountMinor: 2000, count: 1 });
    expect(o.byClass).toEqual({ cash: 2000 + 8999 - 2500 + 4500, card: 4500 + 3000, online: 10000, meal: 4500 + 4000, cari: 3500 });
    expect(o.tables.map((t) => [t.name, t.qty, t.amountMinor])).toEqual([
      ["Bahçe 1", 1, 13500],
      ["Masa 4", 2, 8999 + 3000],
    ]);
  });
});
