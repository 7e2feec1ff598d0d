import { describe, expect, it } from "vitest";
import type { OutboxKind } from "../core/outbox";
import { ALREADY_OPEN_TEXT, APPROVAL_TEXT, CLOSED_TEXT, offlineRefusal, projectCash } from "./offlineModel";
import { type CashState } from "./records";

const closed: CashState = {
  branchId: "b1",
  branchName: "Moda",
  operatorName: "Ayşe",
  session: null,
  rules: { registerActive: true, blockSaleWithoutCash: true, requireDifferenceNote: true, requireMovementDescription: false },
};
const at = "2026-12-16T10:00:00.000Z";
const op = (id: string, kind: OutboxKind, body: Record<string, unknown>) => ({ id, kind, body, occurredAt: at });
const open250 = op("o1", "cash.open", { openingAmount: "250" });

describe("offline projection", () => {
  it("opens a local session, books cash tenders, refunds and movements, and closes", () => {
    const s1 = projectCash(closed, [open250]);
    expect(s1.queued).toBe(true);
    expect(s1.session).toMatchObject({ id: "local-o1", openedByName: "Ayşe", openedAt: at, openingMinor: 25000, expectedMinor: 25000 });

    const s2 = projectCash(closed, [
      open250,
      op("s1", "collect", { kind: "SALE", tenders: [{ methodId: 4, amount: "100.00" }, { methodId: 1, amount: "50.00" }] }),
      op("r1", "collect", { kind: "REFUND", tenders: [{ methodId: 4, amount: "20.00" }] }),
      op("m1", "cash.movement", { direction: "IN", amount: "50", description: "bozuk para" }),
      op("m2", "cash.movement", { direction: "OUT", amount: "40" }),
      op("bad", "cash.movement", { direction: "SIDEWAYS", amount: "40" }),
      op("o2", "cash.open", { openingAmount: "999" }),
    ]);
    expect(s2.session).toMatchObject({ salesMinor: 10000, refundsMinor: 2000, inMinor: 5000, outMinor: 4000, expectedMinor: 25000 + 10000 - 2000 + 5000 - 4000 });
    expect(s2.session?.movements.map((m) => [m.id, m.direction, m.amountMinor, m.description, m.createdByName])).toEqual([
      ["m1", "IN", 5000, "bozuk para", "Ayşe"],
      ["m2", "OUT", 4000, "", "Ayşe"],
    ]);

    const s3 = projectCash(closed, [open250, op("c1", "cash.close", { countedAmount: "0" }), op("s2", "collect", { tenders: [{ methodId: 4, amount: "5" }] })]);
    expect(s3.session).toBeNull();
  });

  it("leaves the base alone when nothing waits", () => {
    expect(projectCash(closed, [])).toBe(closed);
  });
});

describe("checks before queueing", () => {
  const withSession = projectCash(closed, [open250]);
  const approval = { approval: true, threshold: "500" };
  it.each([
    ["a sale into a closed drawer that blocks sales", "collect", {}, closed, null, CLOSED_TEXT],
    ["a sale when the branch does not use the register", "collect", {}, { ...closed, rules: { ...closed.rules!, registerActive: false } }, null, null],
    ["a sale when sales are not blocked", "collect", {}, { ...closed, rules: { ...closed.rules!, blockSaleWithoutCash: false } }, null, null],
    ["a sale without known rules", "collect", {}, { ...closed, rules: undefined }, null, null],
    ["a second opening", "cash.open", { openingAmount: "1" }, withSession, null, ALREADY_OPEN_TEXT],
    ["a close of a closed drawer", "cash.close", {}, closed, null, CLOSED_TEXT],
    ["a movement into a closed drawer", "cash.movement", { direction: "IN", amount: "5" }, closed, null, CLOSED_TEXT],
    ["a cash-out at the approval threshold", "cash.movement", { direction: "OUT", amount: "500" }, withSession, approval, APPROVAL_TEXT],
    ["a cash-out just below it", "cash.movement", { direction: "OUT", amount: "499.99" }, withSession, approval, null],
    ["a cash-in above it", "cash.movement", { direction: "IN", amount: "900" }, withSession, approval, null],
    ["a cash-out with approval off", "cash.movement", { direction: "OUT", amount: "900" }, withSession, { approval: false, threshold: "0" }, null],
    ["a threshold that does not convert", "cash.movement", { direction: "OUT", amount: "900" }, withSession, { approval: true, threshold: "çok" }, null],
  ] as const)("%s", (_name, kind, body, state, rules, refusal) => {
    expect(offlineRefusal(kind, body as Record<string, unknown>, state as CashState, rules)).toBe(refusal);
  });
});
