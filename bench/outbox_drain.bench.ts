// @vitest-environment node
// Draining 500 queued cash movements from the money outbox against the real
// server on SQLite (aim: under 30 s): the outbox's own send loop, one request at
// a time, each answered with the full cash state. Node's fetch has no cookie
// jar, so requests go through node:http with one; local storage is an
// in-memory stand-in.
//
// Run from the repository root (the server built): npx vitest bench --run --config ui/vite.config.ts --dir bench outbox_drain
import { request } from "node:http";
import { randomBytes } from "node:crypto";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, bench, describe } from "vitest";
import { flushOutbox, enqueueOperation, readOutbox, resetOutboxMemory, setCurrentScope } from "../ui/core/outbox";
// @ts-expect-error the end-to-end support is plain JavaScript
import { startServer } from "../e2e/support.mjs";

class MemoryStorage {
  private items = new Map<string, string>();
  getItem(key: string) {
    return this.items.get(key) ?? null;
  }
  setItem(key: string, value: string) {
    this.items.set(key, String(value));
  }
  removeItem(key: string) {
    this.items.delete(key);
  }
  clear() {
    this.items.clear();
  }
}
const localStorage = new MemoryStorage();
Object.assign(globalThis, { localStorage });

const work = mkdtempSync(join(tmpdir(), "velmor-outbox-bench-"));
const password = `Bench-${randomBytes(9).toString("base64url")}`;
const server = await startServer({ databaseUrl: `sqlite:${join(work, "velmor.db")}` });
server.cli(["seed-demo"], { VELMOR_DEMO_PASSWORD: password });
let cookie = "";

/** fetch over node:http with one cookie jar, so the outbox talks to the server as a logged-in page would. */
function serverFetch(url: string, init: RequestInit = {}): Promise<Response> {
  const target = new URL(new URL(url).pathname + new URL(url).search, server.origin);
  return new Promise((resolve, reject) => {
    const req = request(
      target,
      { method: init.method ?? "GET", headers: { ...(init.headers as Record<string, string>), cookie } },
      (res) => {
        const chunks: Buffer[] = [];
        res.on("data", (c: Buffer) => chunks.push(c));
        res.on("end", () => {
          const set = res.headers["set-cookie"] ?? [];
          if (set.length > 0) {
            const jar = new Map(cookie ? cookie.split("; ").map((c) => c.split(/=(.*)/s).slice(0, 2) as [string, string]) : []);
            for (const c of set) {
              const [name, value] = c.split(";")[0].split(/=(.*)/s);
              jar.set(name, value);
            }
            cookie = [...jar].map(([n, v]) => `${n}=${v}`).join("; ");
          }
          resolve(new Response(Buffer.concat(chunks), { status: res.statusCode ?? 0 }));
        });
      },
    );
    req.on("error", reject);
    if (init.body) req.write(init.body);
    req.end();
  });
}
globalThis.fetch = serverFetch as typeof fetch;

async function call(method: string, path: string, body?: unknown) {
  const answer = await serverFetch(`${server.origin}${path}`, { method, headers: { "content-type": "application/json", "x-velmor-pos": "1" }, body: body === undefined ? undefined : JSON.stringify(body) });
  const text = await answer.text();
  if (!answer.ok) throw new Error(`${method} ${path}: ${answer.status} ${text}`);
  return JSON.parse(text) as Record<string, unknown>;
}

const login = await call("POST", "/auth/business/login", { email: "owner@demo.velmor", password, remember: true });
const restaurant = (login.restaurants as Array<{ id: string; branches: Array<{ id: string }> }>)[0];
const drainScope = { restaurantId: restaurant.id, branchId: restaurant.branches[0]?.id ?? null };
await call("POST", "/auth/business/context", drainScope);
await call("POST", "/auth/business/cash/open", { openingAmount: "250.00", requestId: `open-${Date.now()}` });

afterAll(async () => {
  await server.stop();
  rmSync(work, { recursive: true, force: true });
});

let round = 0;
describe("outbox drain", () => {
  bench(
    "500 queued cash movements sent to the server",
    async () => {
      if (readOutbox(drainScope).pending.length !== 500) throw new Error("the queue was not filled before the run");
      await flushOutbox(drainScope);
      if (readOutbox(drainScope).pending.length > 0 || readOutbox(drainScope).failed.length > 0) throw new Error("not drained");
    },
    {
      iterations: 1,
      warmupIterations: 0,
      warmupTime: 0,
      time: 0,
      setup: () => {
        localStorage.clear();
        resetOutboxMemory();
        setCurrentScope(drainScope);
        round += 1;
        for (let i = 0; i < 500; i++)
          enqueueOperation(drainScope, {
            id: `r${round}-m${i}-${Date.now()}`,
            kind: "cash.movement",
            body: { direction: i % 2 === 0 ? "IN" : "OUT", amount: "1.00", description: `Sayım ${i}` },
            occurredAt: new Date().toISOString(),
          });
      },
    },
  );
});
