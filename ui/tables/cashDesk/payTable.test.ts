import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ApiError } from "../../core/api";
import type { Zone } from "../layout";
import type { SaleRequest } from "../sale";
import { getTickets, resetTableStores, setTickets } from "../tableSync";
import type { Ticket, TicketLine } from "../ticket";
import { payTable, readPendingPayments, ticketAfterPayment, type PaymentDeps } from "./payTable";

const R = "r1";
const zones: Zone[] = [{ id: "z1", name: "Salon", tables: [{ id: "t1", name: "Masa 3", active: true }] }];

const line = (id: string, qty: number, unitPrice = 100): TicketLine => ({
  id, productId: id, name: id, portionId: null, portionName: "", unitPrice, qty, removed: [], sideProductId: null, sideName: "",
});
const ticket = (lines: TicketLine[], over: Partial<Ticket> = {}): Ticket => ({ openedAt: "2026-12-16T09:00:00.000Z", lines, ...over });

function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((res, rej) => ((resolve = res), (reject = rej)));
  return { promise, resolve, reject };
}

/** A collect that answers when the test says so, counting the bodies it got. */
function fakeCollect() {
  const calls: SaleRequest[] = [];
  const answers: Array<ReturnType<typeof deferred<{ queued?: boolean }>>> = [];
  const deps: PaymentDeps = {
    collect: (body) => {
      calls.push(body);
      const d = deferred<{ queued?: boolean }>();
      answers.push(d);
      return d.promise;
    },
    newId: () => `req-${calls.length + 1}`,
  };
  return { deps, calls, answers };
}

const input = { restaurantId: R, tableId: "t1", zones, categories: [], methodId: 4, cashText: "", operatorName: "Kasiyer" };

beforeEach(() => {
  localStorage.clear();
  resetTableStores();
  setTickets(R, { t1: ticket([line("a", 2), line("b", 1, 50)], { discount: 10, billRequested: true }) });
});

afterEach(() => vi.restoreAllMocks());

describe("payTable", () => {
  it("charges the ticket as it was at the press and leaves lines synced in meanwhile", async () => {
    const { deps, calls, answers } = fakeCollect();
    const paying = payTable(input, deps);
    expect(calls).toHaveLength(1);
    expect(calls[0].tenders).toEqual([{ methodId: 4, amount: "240.00" }]);
    // Another device adds a line and raises one while the collect runs.
    setTickets(R, { t1: ticket([line("a", 3), line("b", 1, 50), line("c", 1, 20)], { discount: 10, billRequested: true }) });
    answers[0].resolve({});
    await expect(paying).resolves.toMatchObject({ status: "paid", queued: false });
    expect(getTickets(R).t1).toEqual(ticket([line("a", 1), line("c", 1, 20)]));
    expect(readPendingPayments(R)).toEqual([]);
  });

  it("makes one call for a double press and frees the table once paid", async () => {
    const { deps, calls, answers } = fakeCollect();
    const first = payTable(input, deps);
    await expect(payTable(input, deps)).resolves.toEqual({ status: "ignored" });
    answers[0].resolve({ queued: true });
    await expect(first).resolves.toMatchObject({ status: "paid", queued: true });
    expect(calls).toHaveLength(1);
    expect(getTickets(R).t1).toBeUndefined();
  });

  it.each([
    ["a refusal", new ApiError("Kasa kapalı. Satış tahsilatı için önce kasa açın.", 409), "Kasa kapalı. Satış tahsilatı için önce kasa açın.", 0],
    ["a failure without a message", new ApiError("", 400), "Ödeme alınamadı.", 0],
    ["a failure that may have reached the server", new ApiError("Yerel hafıza dolu.", 0), "Yerel hafıza dolu.", 1],
  ])("keeps the ticket after %s", async (_, error, message, kept) => {
    const before = getTickets(R).t1;
    const { deps, answers } = fakeCollect();
    const paying = payTable(input, deps);
    answers[0].reject(error);
    await expect(paying).resolves.toEqual({ status: "failed", message });
    expect(getTickets(R).t1).toEqual(before);
    expect(readPendingPayments(R)).toHaveLength(kept);
  });

  it("retries a payment whose outcome is unknown with the same request, not a new one", async () => {
    const { deps, calls, answers } = fakeCollect();
    const first = payTable(input, deps);
    answers[0].reject(new ApiError("Yerel hafıza dolu.", 0));
    await first;
    const again = payTable({ ...input, methodId: 5 }, deps);
    answers[1].resolve({});
    await expect(again).resolves.toMatchObject({ status: "paid", requestId: "req-1" });
    expect(calls.map((c) => [c.requestId, c.tenders[0].methodId])).toEqual([["req-1", 4], ["req-1", 4]]);
  });

  it("refuses a mixed cash part outside 0…due without calling", async () => {
    const { deps, calls } = fakeCollect();
    for (const cashText of ["0", "240", ""]) {
      await expect(payTable({ ...input, methodId: 32, cashText }, deps)).resolves.toEqual({
        status: "refused",
        message: "Karma ödemede nakit tutarı 0 ile toplam arasında olmalı.",
      });
    }
    expect(calls).toHaveLength(0);
    expect(readPendingPayments(R)).toEqual([]);
  });

  it("finishes a payment cut short by a restart once, with the same request id", async () => {
    const { deps, calls } = fakeCollect();
    void payTable(input, deps); // the page goes away while the collect runs
    expect(readPendingPayments(R)).toHaveLength(1);

    vi.resetModules();
    const restarted = await import("./payTable");
    const sync = await import("../tableSync");
    const again = fakeCollect();
    const finishing = [restarted.finishPendingPayments(R, again.deps), restarted.finishPendingPayments(R, again.deps)];
    expect(again.calls).toHaveLength(1);
    expect(again.calls[0]).toEqual(calls[0]);
    again.answers[0].resolve({});
    await Promise.all(finishing);
    expect(sync.getTickets(R).t1).toBeUndefined();
    expect(restarted.readPendingPayments(R)).toEqual([]);
    await restarted.finishPendingPayments(R, again.deps);
    expect(again.calls).toHaveLength(1);
  });
});

describe("ticketAfterPayment", () => {
  const cancel = (id: string) => ({ id, name: id, qty: 1, unitPrice: 5, by: "Ali", at: "2026-12-16T09:30:00.000Z" });
  it.each([
    ["everything paid frees the table", ticket([line("a", 2)]), ticket([line("a", 2)]), null],
    ["a line deleted elsewhere meanwhile stays gone", ticket([line("a", 2)]), ticket([line("a", 2), line("b", 1)]), null],
    [
      "the paid discount and cancellations are used up, later ones stay",
      ticket([line("a", 1), line("n", 2)], { discount: 30, cancelled: [cancel("x"), cancel("y")], guests: 2 }),
      ticket([line("a", 1)], { discount: 20, cancelled: [cancel("x")] }),
      ticket([line("n", 2)], { discount: 10, cancelled: [cancel("y")], guests: 2 }),
    ],
  ])("%s", (_, current, paid, rest) => {
    expect(ticketAfterPayment(current, paid)).toEqual(rest);
  });
});
