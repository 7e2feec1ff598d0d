// Realtime fan-out: N official socket.io-client connections (WebSocket) joined
// to one restaurant's "tables" room; S change signals raised by real layout
// saves, one after another. Prints deliveries per second and the p50/p99 time
// from the start of the write to each client's receipt.
//
//   node bench/realtime_fanout.mjs [--clients 1000] [--signals 50]
//   (VELMOR_BUILD_DIR selects the build folder; default "build")
import { spawn, spawnSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { performance } from "node:perf_hooks";
import { parseArgs } from "node:util";
import { setTimeout as sleep } from "node:timers/promises";
import { io } from "socket.io-client";

const { values } = parseArgs({ options: { clients: { type: "string", default: "1000" }, signals: { type: "string", default: "50" } } });
const CLIENTS = Number(values.clients);
const SIGNALS = Number(values.signals);
const root = resolve(import.meta.dirname, "..");
const serverBinary = join(resolve(root, process.env.VELMOR_BUILD_DIR ?? "build"), "server", "velmor-server");
const PASSWORD = "Deneme-Sifre-2024";
// The server limits connections per address; spread the clients over loopback addresses.
const PER_ADDRESS = 200;

const freePort = () =>
  new Promise((done) => {
    const s = createServer();
    s.listen(0, "127.0.0.1", () => {
      const { port } = s.address();
      s.close(() => done(port));
    });
  });

const work = mkdtempSync(join(tmpdir(), "velmor-bench-rt-"));
const databaseUrl = `sqlite:${join(work, "velmor.db")}`;
const env = { ...process.env, VELMOR_DATABASE_URL: databaseUrl };
const seeded = spawnSync(serverBinary, ["seed-demo"], { env: { ...env, VELMOR_DEMO_EMAIL: "owner@demo.velmor", VELMOR_DEMO_PASSWORD: PASSWORD } });
if (seeded.status !== 0) throw new Error(String(seeded.stderr));
const port = await freePort();
const origin = `http://127.0.0.1:${port}`;
const server = spawn(serverBinary, ["serve"], { env: { ...env, VELMOR_LISTEN: `127.0.0.1:${port}` }, stdio: "ignore" });
for (let i = 0; ; i++) {
  try {
    if ((await fetch(`${origin}/health`)).ok) break;
  } catch {
    if (i > 100) throw new Error("server did not start");
  }
  await sleep(100);
}

let cookie = "";
async function call(method, path, body) {
  const r = await fetch(origin + path, {
    method,
    headers: { "content-type": "application/json", "x-velmor-pos": "1", cookie },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const set = r.headers.getSetCookie().map((c) => c.split(";")[0]);
  if (set.length) cookie = set.join("; ");
  const text = await r.text();
  return text ? JSON.parse(text) : null;
}
const session = await call("POST", "/auth/business/login", { email: "owner@demo.velmor", password: PASSWORD, remember: true });
const restaurant = session.restaurants[0];
await call("POST", "/auth/business/context", { restaurantId: restaurant.id, branchId: restaurant.branches[0]?.id ?? null });

const latencies = [];
let started = 0;
let received = 0;
let allReceived = null;
const sockets = [];
for (let i = 0; i < CLIENTS; i++) {
  const { accessToken } = await call("GET", "/auth/business/realtime/access");
  const socket = io(origin, {
    transports: ["websocket"],
    forceNew: true,
    reconnection: false,
    auth: { token: accessToken },
    localAddress: `127.0.0.${1 + Math.floor(i / PER_ADDRESS)}`,
  });
  socket.on("tables:changed", () => {
    latencies.push(performance.now() - started);
    received += 1;
    if (received === CLIENTS && allReceived) allReceived();
  });
  sockets.push(socket);
}
await Promise.all(
  sockets.map(
    (s) =>
      new Promise((done, fail) => {
        const joinRoom = () =>
          s.timeout(8000).emit("tables:join", { restaurantAccountId: restaurant.id }, (e, error, response) =>
            e || error || !response?.joined ? fail(new Error("join failed")) : done(),
          );
        if (s.connected) joinRoom();
        else s.once("connect", joinRoom);
        s.once("connect_error", fail);
      }),
  ),
);

const layout = (await call("GET", "/auth/business/tables")).layout;
const begin = performance.now();
for (let n = 0; n < SIGNALS; n++) {
  received = 0;
  const done = new Promise((r) => (allReceived = r));
  started = performance.now();
  const saved = await call("PUT", "/auth/business/tables/layout", layout);
  layout.revision = saved.revision;
  await done;
}
const seconds = (performance.now() - begin) / 1000;
latencies.sort((a, b) => a - b);
const pick = (q) => latencies[Math.min(latencies.length - 1, Math.floor(q * latencies.length))].toFixed(1);
console.log(`clients ${CLIENTS}, signals ${SIGNALS}`);
console.log(`velmor-server: ${(latencies.length / seconds).toFixed(0)} deliveries/s, p50 ${pick(0.5)} ms, p99 ${pick(0.99)} ms`);

for (const s of sockets) s.disconnect();
server.kill("SIGTERM");
await new Promise((r) => server.once("exit", r));
rmSync(work, { recursive: true, force: true });
