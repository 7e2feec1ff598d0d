import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { getPendingStock, setPendingStock } from "../catalog/stock/pendingStock";
import { changePackageStatus } from "./changePackageStatus";
import { platformPayload } from "./fixtures";

const LINES = [{ productKey: "p1", qty: 2, mode: "direct" as const, portionFactor: "1", removedItemIds: [] }];

function serve(consumeStatus: number, patchStatus = 200) {
  const calls: Array<{ path: string; body: unknown }> = [];
  vi.stubGlobal("fetch", async (url: string, init: RequestInit = {}) => {
    const path = new URL(url).pathname;
    const body = init.body ? JSON.parse(init.body as string) : undefined;
    calls.push({ path, body });
    if (path.endsWith("/stock/consume")) return new Response(JSON.stringify(consumeStatus === 200 ? {} : { message: "Stok kaydı yazılamadı." }), { status: consumeStatus });
    const status = (body as { statusId: number }).statusId;
    if (patchStatus !== 200) return new Response(JSON.stringify({ message: "Sipariş bu aşamaya geçirilemez." }), { status: patchStatus });
    return new Response(JSON.stringify({ order: { ...platformPayload(), id: "o1", status, statusText: undefined } }), { status: 200 });
  });
  return calls;
}

beforeEach(() => localStorage.clear());
afterEach(() => vi.unstubAllGlobals());

describe("a status change with pending stock", () => {
  it("records the consumption first and drops the local lines once delivered", async () => {
    setPendingStock("r1", "o1", LINES);
    const calls = serve(200);
    expect((await changePackageStatus("r1", "o1", 4)).status).toBe(4);
    expect(calls.map((c) => c.path)).toEqual(["/auth/business/stock/consume", "/auth/business/packages/o1/status"]);
    expect(calls[0].body).toEqual({ saleId: "package:o1", ref: "o1", lines: LINES });
    expect(getPendingStock("r1", "o1")).toEqual([]);
  });

  it("keeps the order on the way when the consumption fails", async () => {
    setPendingStock("r1", "o1", LINES);
    const calls = serve(500);
    await expect(changePackageStatus("r1", "o1", 4)).rejects.toThrow("Stok kaydı yazılamadı.");
    expect(calls).toHaveLength(1);
    expect(getPendingStock("r1", "o1")).toEqual(LINES);
  });

  it("keeps the lines of a cancellation the server refused", async () => {
    setPendingStock("r1", "o1", LINES);
    serve(200, 409);
    await expect(changePackageStatus("r1", "o1", 5)).rejects.toThrow("Sipariş bu aşamaya geçirilemez.");
    expect(getPendingStock("r1", "o1")).toEqual(LINES);
    serve(200);
    await changePackageStatus("r1", "o1", 5);
    expect(getPendingStock("r1", "o1")).toEqual([]);
  });
});
