// Realtime fan-out, side by side: velmor-server's realtime channel and the npm
// `socket.io` server (bench/realtime_reference_server.mjs) under the same load
// in the same run. N official socket.io-client connections (WebSocket) join
// one restaurant's "tables" room; S change signals follow one after another,
// each waiting until every client has it. Prints deliveries per second and
// the p50/p99 time from the start of the signalling request to each client's
// receipt, for both servers and as a ratio.
//
// velmor-server is signalled by a real layout save (a SQLite write, then the
// signal); the reference by a bare HTTP request. "trigger alone" is that
// request's median round trip with nobody joined, the cost the latencies
// include before any fan-out starts.
//
//   node bench/realtime_fanout.mjs [--clients 1000] [--signals 50]
//   (VELMOR_BUILD_DIR selects the build folder; default "build")
import { spawn } from "node:child_process";
import { randomBytes } from "node:crypto";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { performance } from "node:perf_hooks";
import { parseArgs } from "node:util";
import { io } from "socket.io-client";
import { apiUser, freePort, startServer, stopped } from "../e2e/support.mjs";

const { values } = parseArgs({
  options: { clients: { type: "string", default: "1000" }, signals: { type: "string", default: "50" } },
});
const CLIENTS = Number(values.clients);
const SIGNALS = Number(values.signals);
const WARM_UP = 3;
// velmor-server limits connections per address; spread the clients over loopback addresses.
const PER_ADDRESS = 200;
const AREA = "tables";

const median = (list) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];

async function timed(action) {
  const start = performance.now();
  await action();
  return performance.now() - start;
}

/** Joins CLIENTS sockets to the room, raises the signals and measures them. */
async function fanout({ origin, token, restaurantId, trigger }) {
  const triggers = [];
  for (let i = 0; i < 20; i++) triggers.push(await timed(trigger));

  let started = 0;
  let received = 0;
  let latencies = [];
  let allReceived = null;
  const sockets = [];
  for (let i = 0; i < CLIENTS; i++) {
    const socket = io(origin, {
      transports: ["websocket"],
      forceNew: true,
      reconnection: false,
      auth: { token: await token() },
      localAddress: `127.0.0.${1 + Math.floor(i / PER_ADDRESS)}`,
    });
    socket.on(`${AREA}:changed`, () => {
      latencies.push(performance.now() - started);
      received += 1;
      if (received === CLIENTS) allReceived();
    });
    sockets.push(socket);
  }
  await Promise.all(
    sockets.map(
      (socket) =>
        new Promise((done, fail) => {
          const join = () =>
            socket.timeout(8000).emit(`${AREA}:join`, { restaurantAccountId: restaurantId }, (late, error, response) =>
              late || error || !response?.joined ? fail(new Error(`join failed: ${late ?? error}`)) : done(),
            );
          if (socket.connected) join();
          else socket.once("connect", join);
          socket.once("connect_error", fail);
        }),
    ),
  );

  const signal = async () => {
    received = 0;
    const all = new Promise((done) => (allReceived = done));
    started = performance.now();
    await trigger();
    await all;
  };
  for (let n = 0; n < WARM_UP; n++) await signal();
  latencies = [];
  const begin = performance.now();
  for (let n = 0; n < SIGNALS; n++) await signal();
  const seconds = (performance.now() - begin) / 1000;

  for (const socket of sockets) socket.disconnect();
  latencies.sort((a, b) => a - b);
  const pick = (q) => latencies[Math.min(latencies.length - 1, Math.floor(q * latencies.length))];
  return { perSecond: latencies.length / seconds, p50: pick(0.5), p99: pick(0.99), trigger: median(triggers) };
}

async function velmor() {
  const work = mkdtempSync(join(tmpdir(), "velmor-bench-rt-"));
  const server = await startServer({ databaseUrl: `sqlite:${join(work, "velmor.db")}` });
  try {
    const password = `Bench-${randomBytes(9).toString("base64url")}`;
    server.cli(["seed-demo"], { VELMOR_DEMO_EMAIL: "owner@demo.velmor", VELMOR_DEMO_PASSWORD: password });
    const { restaurantId, call } = await apiUser(server.origin, "owner@demo.velmor", password);
    const layout = (await call("GET", "/auth/business/tables")).body.layout;
    return await fanout({
      origin: server.origin,
      restaurantId,
      token: async () => (await call("GET", "/auth/business/realtime/access")).body.accessToken,
      trigger: async () => {
        const saved = await call("PUT", "/auth/business/tables/layout", layout);
        if (saved.status !== 200) throw new Error(`layout save: ${saved.status}`);
        layout.revision = saved.body.revision;
      },
    });
  } finally {
    await server.stop();
    rmSync(work, { recursive: true, force: true });
  }
}

async function reference() {
  const port = await freePort();
  const origin = `http://127.0.0.1:${port}`;
  const restaurantId = "bench-restaurant";
  const child = spawn(process.execPath, [join(import.meta.dirname, "realtime_reference_server.mjs"), String(port), restaurantId], {
    stdio: ["ignore", "pipe", "inherit"],
  });
  try {
    await new Promise((done, fail) => {
      child.stdout.on("data", (d) => String(d).includes("ready") && done());
      child.once("exit", (code) => fail(new Error(`the reference server ended (${code})`)));
    });
    return await fanout({
      origin,
      restaurantId,
      token: async () => (await (await fetch(`${origin}/token`)).json()).accessToken,
      trigger: async () => {
        const answer = await fetch(`${origin}/change/${AREA}`, { method: "POST" });
        if (answer.status !== 204) throw new Error(`change: ${answer.status}`);
      },
    });
  } finally {
    await stopped(child);
  }
}

const ours = await velmor();
const theirs = await reference();
const row = (name, r) =>
  `${name.padEnd(22)} ${r.perSecond.toFixed(0).padStart(12)} ${r.p50.toFixed(1).padStart(8)} ${r.p99.toFixed(1).padStart(8)} ${r.trigger.toFixed(1).padStart(14)}`;
console.log(`clients ${CLIENTS}, signals ${SIGNALS} (after ${WARM_UP} warm-up signals)`);
console.log(`${"server".padEnd(22)} ${"deliveries/s".padStart(12)} ${"p50 ms".padStart(8)} ${"p99 ms".padStart(8)} ${"trigger alone".padStart(14)}`);
console.log(row("velmor-server", ours));
console.log(row("socket.io 4.8.1 (Node)", theirs));
console.log(
  `velmor / socket.io: deliveries/s ×${(ours.perSecond / theirs.perSecond).toFixed(2)}, ` +
    `p50 ×${(ours.p50 / theirs.p50).toFixed(2)}, p99 ×${(ours.p99 / theirs.p99).toFixed(2)}`,
);
