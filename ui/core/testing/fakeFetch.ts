// Test helper: answers fetch calls by "METHOD /path" with a status and JSON body;
// other paths (background work of the shells) get `fallback`, by default 404.
import { vi } from "vitest";

export type Route = { status: number; body?: unknown } | "fail" | ((init: RequestInit) => { status: number; body?: unknown } | "fail");

export function routeFetch(routes: Record<string, Route>, fallback: Route = { status: 404 }) {
  const calls: Array<{ route: string; init: RequestInit }> = [];
  const fn = vi.fn(async (url: string, init: RequestInit = {}) => {
    const route = `${init.method ?? "GET"} ${new URL(url).pathname}`;
    calls.push({ route, init });
    const handler = routes[route] ?? fallback;
    const reply = typeof handler === "function" ? handler(init) : handler;
    if (reply === "fail") throw new TypeError("Failed to fetch");
    return new Response(reply.body === undefined ? "" : JSON.stringify(reply.body), { status: reply.status });
  });
  vi.stubGlobal("fetch", fn);
  return calls;
}

export const sampleRestaurant = (over: Record<string, unknown> = {}) => ({
  id: "r1",
  name: "Deniz Lokantası",
  code: "48213",
  role: "Yönetici",
  roleCode: "owner",
  branches: [{ id: "b1", name: "Moda", role: "Yönetici" }],
  city: "İstanbul",
  district: "Kadıköy",
  ...over,
});
