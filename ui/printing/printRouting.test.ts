import { describe, expect, it, vi } from "vitest";
import { routeFetch } from "../core/testing/fakeFetch";
import {
  normalizeRouting,
  putPrintRouting,
  saveRoutingChange,
  toggleChange,
  type RouteTarget,
  type Routing,
  type RoutingPut,
  type RoutingState,
} from "./printRouting";

const kasa: RouteTarget = { deviceId: "d1", printerId: "p1" };
const mutfak: RouteTarget = { deviceId: "d2", printerId: "k1" };
const routing = (over: Partial<Routing> = {}): Routing => ({ tableOrder: [], bill: [], package: [], ...over });

describe("routing save", () => {
  it("re-applies an addition on the server's routing after a conflict, keeping a colleague's pair", async () => {
    const base: RoutingState = { revision: 4, routing: routing() };
    const change = toggleChange(base.routing, "package", kasa);
    const put = vi
      .fn<(revision: number, routing: Routing) => Promise<RoutingPut>>()
      .mockResolvedValueOnce({ kind: "conflict", state: { revision: 5, routing: routing({ package: [mutfak] }) } })
      .mockImplementationOnce(async (revision, sent) => ({ kind: "saved", state: { revision: revision + 1, routing: sent } }));
    const shown: RoutingState[] = [];
    const result = await saveRoutingChange(base, change, (s) => shown.push(s), put);
    expect(put.mock.calls.map(([revision, sent]) => [revision, sent.package])).toEqual([
      [4, [kasa]],
      [5, [mutfak, kasa]],
    ]);
    expect(result).toEqual({ ok: true, state: { revision: 6, routing: routing({ package: [mutfak, kasa] }) } });
    expect(shown.at(-1)?.routing.package).toEqual([mutfak, kasa]);
  });

  it("does not undo a colleague's identical change: a removal stays a removal", async () => {
    // Shown: kasa ticked. Press → remove. Meanwhile a colleague already removed it too.
    const base: RoutingState = { revision: 1, routing: routing({ bill: [kasa] }) };
    const change = toggleChange(base.routing, "bill", kasa);
    const put = vi
      .fn<(revision: number, routing: Routing) => Promise<RoutingPut>>()
      .mockResolvedValueOnce({ kind: "conflict", state: { revision: 2, routing: routing() } })
      .mockImplementationOnce(async (revision, sent) => ({ kind: "saved", state: { revision: revision + 1, routing: sent } }));
    const result = await saveRoutingChange(base, change, () => {}, put);
    expect(put.mock.calls[1]).toEqual([2, routing()]);
    expect(result.ok && result.state.routing.bill).toEqual([]);
  });

  it("gives up after three conflicts with the retry text and reports other failures plainly", async () => {
    const base: RoutingState = { revision: 0, routing: routing() };
    const change = toggleChange(base.routing, "tableOrder", mutfak);
    let revision = 10;
    const conflicts = vi.fn(async (): Promise<RoutingPut> => ({ kind: "conflict", state: { revision: ++revision, routing: routing({ bill: [kasa] }) } }));
    const result = await saveRoutingChange(base, change, () => {}, conflicts);
    expect(conflicts).toHaveBeenCalledTimes(3);
    expect(result).toEqual({ ok: false, message: "Yönlendirme kaydedilemedi, tekrar deneyin.", state: { revision: 13, routing: routing({ bill: [kasa], tableOrder: [mutfak] }) } });
    const failed = await saveRoutingChange(base, change, () => {}, async () => ({ kind: "failed" }));
    expect(failed).toMatchObject({ ok: false, message: "Yönlendirme kaydedilemedi." });
  });

  it("reads the 409 answer nested under conflict and a damaged routing as empty lists", async () => {
    routeFetch({ "PUT /auth/business/print/routing": { status: 409, body: { conflict: { revision: 7, routing: { bill: [kasa, { deviceId: "x" }], package: "?" } } } } });
    expect(await putPrintRouting(6, routing())).toEqual({ kind: "conflict", state: { revision: 7, routing: routing({ bill: [kasa] }) } });
    routeFetch({ "PUT /auth/business/print/routing": { status: 500 } });
    expect(await putPrintRouting(6, routing())).toEqual({ kind: "failed" });
    expect(normalizeRouting(null)).toEqual(routing());
  });
});
