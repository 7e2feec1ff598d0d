import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createPackage, fetchPackageList, updatePackageStatus } from "./packageApi";
import { normalizePackage } from "./normalizePackage";
import { platformPayload, turkishPayload } from "./fixtures";

type Handler = (method: string, path: string, body: unknown) => [number, unknown];

let requests: Array<{ method: string; path: string; body: unknown }>;

function serve(handler: Handler) {
  requests = [];
  vi.stubGlobal("fetch", async (url: string, init: RequestInit = {}) => {
    const path = new URL(url).pathname + new URL(url).search;
    const method = init.method ?? "GET";
    const body = init.body ? JSON.parse(init.body as string) : undefined;
    requests.push({ method, path, body });
    const [status, answer] = handler(method, path, body);
    return new Response(JSON.stringify(answer), { status });
  });
}

const LEGACY = "velmor-pos-packages:r1";
const stored = (order: Record<string, unknown>, n: number) => ({ order: { ...order, velmorPosId: String(1000000000 + n) } });

beforeEach(() => localStorage.clear());
afterEach(() => vi.unstubAllGlobals());

describe("package calls", () => {
  it("creates an order and insists on the ten-digit number", async () => {
    const order = normalizePackage(platformPayload())!;
    serve((_, __, body) => [201, stored((body as { order: Record<string, unknown> }).order, 7)]);
    expect((await createPackage(order)).velmorPosId).toBe("1000000007");
    expect(requests[0]).toMatchObject({ method: "POST", path: "/auth/business/packages", body: { order: JSON.parse(JSON.stringify(order)) } });
    serve(() => [201, { order: { ...platformPayload(), velmorPosId: "12" } }]);
    await expect(createPackage(order)).rejects.toThrow("Sipariş numarası gelmedi.");
  });

  it("changes a status with an encoded id and shows the server's refusal", async () => {
    serve((_, __, body) => [200, { order: { ...platformPayload(), status: (body as { statusId: number }).statusId, statusText: "" } }]);
    const order = await updatePackageStatus("a/b", 5, "too_busy");
    expect(order.statusText).toBe("iptal edildi");
    expect(requests[0]).toMatchObject({ method: "PATCH", path: "/auth/business/packages/a%2Fb/status", body: { statusId: 5, rejectionReason: "too_busy" } });
    serve(() => [200, { order: { id: "x" } }]);
    await expect(updatePackageStatus("x", 1)).rejects.toThrow("Aşama güncellenemedi.");
    expect(requests[0].body).toEqual({ statusId: 1 });
    serve(() => [409, { message: "Teslim edilen sipariş geri alınamaz." }]);
    await expect(updatePackageStatus("x", 1)).rejects.toThrow("Teslim edilen sipariş geri alınamaz.");
  });
});

describe("board list with the old local list", () => {
  const onServer = platformPayload();
  const legacyA = { ...turkishPayload(), id: "old-a" };
  const legacyB = { ...turkishPayload(), id: "old-b" };

  it("uploads the missing old orders, lists them first and forgets the old list", async () => {
    localStorage.setItem(LEGACY, JSON.stringify([legacyA, onServer, { junk: true }]));
    let n = 0;
    serve((method, _, body) => (method === "GET" ? [200, { orders: [onServer, { id: "sample-1", orderNumber: "1" }] }] : [201, stored((body as { order: Record<string, unknown> }).order, ++n)]));
    const list = await fetchPackageList("r1", () => true);
    expect(list!.map((o) => o.id)).toEqual(["old-a", "ord-1"]);
    expect(requests.filter((r) => r.method === "POST")).toHaveLength(1);
    expect(localStorage.getItem(LEGACY)).toBeNull();
  });

  it("keeps the old list while an upload fails, and still tries the next one", async () => {
    localStorage.setItem(LEGACY, JSON.stringify([legacyA, legacyB]));
    serve((method, _, body) => {
      if (method === "GET") return [200, { orders: [] }];
      const order = (body as { order: { id: string } }).order;
      return order.id === "old-a" ? [500, {}] : [201, stored(order, 2)];
    });
    expect((await fetchPackageList("r1", () => true))!.map((o) => o.id)).toEqual(["old-b"]);
    expect(localStorage.getItem(LEGACY)).not.toBeNull();
  });

  it("gives nothing for a failed list or an answer no longer wanted", async () => {
    serve(() => [500, {}]);
    expect(await fetchPackageList("r1", () => true)).toBeNull();
    serve(() => [200, { orders: [onServer] }]);
    expect(await fetchPackageList("r1", () => false)).toBeNull();
    vi.stubGlobal("fetch", async () => {
      throw new TypeError("Failed to fetch");
    });
    expect(await fetchPackageList("r1", () => true)).toBeNull();
  });
});
