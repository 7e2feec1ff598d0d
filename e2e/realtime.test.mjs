// The realtime channel against the real server, spoken by the official
// socket.io-client: polling, WebSocket and the upgrade between them, the token
// check at connect, joining rooms, change signals after real writes, and on
// PostgreSQL the signal crossing from one server process to another.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { spawn, spawnSync } from "node:child_process";
import { mkdtempSync, rmSync, existsSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
import { io } from "socket.io-client";

const root = resolve(import.meta.dirname, "..");
const buildDir = resolve(root, process.env.VELMOR_BUILD_DIR ?? "build");
const serverBinary = join(buildDir, "server", "velmor-server");
const PASSWORD = "Deneme-Sifre-2024";
const OWNER = "owner@demo.velmor";
const OTHER = "ikinci@demo.velmor";
const postgresUrl = process.env.VELMOR_TEST_POSTGRES_URL ?? "";

function freePort() {
  return new Promise((done, fail) => {
    const server = createServer();
    server.on("error", fail);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => done(port));
    });
  });
}

async function waitFor(check, what, attempts = 300) {
  for (let i = 0; i < attempts; i++) {
    try {
      const value = await check();
      if (value) return value;
    } catch {
      /* not yet */
    }
    await sleep(100);
  }
  throw new Error(`timed out waiting for ${what}`);
}

function cli(databaseUrl, args, env = {}) {
  const run = spawnSync(serverBinary, args, {
    env: { ...process.env, VELMOR_DATABASE_URL: databaseUrl, ...env },
    encoding: "utf8",
  });
  assert.equal(run.status, 0, `${args.join(" ")} failed:\n${run.stdout}\n${run.stderr}`);
}

// Two businesses, each with its own owner.
function seed(databaseUrl) {
  cli(databaseUrl, ["seed-demo"], { VELMOR_DEMO_EMAIL: OWNER, VELMOR_DEMO_PASSWORD: PASSWORD });
  cli(
    databaseUrl,
    ["add-business", "--name", "İkinci Restoran", "--city", "İstanbul", "--district", "Beşiktaş", "--owner-email", OTHER],
    { VELMOR_PASSWORD: PASSWORD },
  );
}

const servers = [];

async function startServer(databaseUrl) {
  const port = await freePort();
  const child = spawn(serverBinary, ["serve"], {
    env: { ...process.env, VELMOR_LISTEN: `127.0.0.1:${port}`, VELMOR_DATABASE_URL: databaseUrl, VELMOR_STATIC_DIR: join(root, "ui", "dist") },
    stdio: ["ignore", "pipe", "pipe"],
  });
  let output = "";
  child.stdout.on("data", (d) => (output += d));
  child.stderr.on("data", (d) => (output += d));
  child.log = () => output.slice(-4000);
  servers.push(child);
  const origin = `http://127.0.0.1:${port}`;
  await waitFor(async () => (await fetch(`${origin}/health`)).status === 200, `server on ${origin}\n${output}`);
  return origin;
}

async function stopServers() {
  await Promise.all(
    servers.splice(0).map(async (child) => {
      if (child.exitCode !== null || child.signalCode !== null) return;
      const exit = new Promise((done) => child.once("exit", done));
      child.kill("SIGTERM");
      const timer = setTimeout(() => child.kill("SIGKILL"), 5000);
      await exit;
      clearTimeout(timer);
    }),
  );
}

// A logged-in user of one server, with its chosen business.
async function user(origin, email) {
  let cookie = "";
  const call = async (method, path, body) => {
    const response = await fetch(origin + path, {
      method,
      headers: { "content-type": "application/json", "x-velmor-pos": "1", cookie },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const set = response.headers.getSetCookie().map((c) => c.split(";")[0]);
    if (set.length > 0) {
      const jar = new Map(cookie ? cookie.split("; ").map((c) => c.split(/=(.*)/s).slice(0, 2)) : []);
      for (const c of set) {
        const [name, value] = c.split(/=(.*)/s);
        jar.set(name, value);
      }
      cookie = [...jar].map(([n, v]) => `${n}=${v}`).join("; ");
    }
    const text = await response.text();
    return { status: response.status, body: text ? JSON.parse(text) : null };
  };
  const login = await call("POST", "/auth/business/login", { email, password: PASSWORD, remember: true });
  assert.equal(login.status, 200, JSON.stringify(login.body));
  const restaurant = login.body.restaurants[0];
  const branchId = restaurant.branches[0]?.id ?? null;
  const context = await call("POST", "/auth/business/context", { restaurantId: restaurant.id, branchId });
  assert.equal(context.status, 200, JSON.stringify(context.body));
  const token = async () => {
    const answer = await call("GET", "/auth/business/realtime/access");
    assert.equal(answer.status, 200);
    return answer.body.accessToken;
  };
  // A real write of the "tables" area: the layout saved again as it is.
  const touchTables = async () => {
    const current = await call("GET", "/auth/business/tables");
    assert.equal(current.status, 200, JSON.stringify(current.body));
    const saved = await call("PUT", "/auth/business/tables/layout", current.body.layout);
    assert.equal(saved.status, 200, JSON.stringify(saved.body));
  };
  return { restaurantId: restaurant.id, call, token, touchTables };
}

const sockets = [];

function connect(origin, options) {
  const socket = io(origin, { path: "/socket.io", reconnection: false, forceNew: true, ...options });
  sockets.push(socket);
  return socket;
}

function connected(socket) {
  return new Promise((done, fail) => {
    socket.once("connect", done);
    socket.once("connect_error", fail);
  });
}

function joinRoom(socket, area, restaurantAccountId) {
  return new Promise((done) => {
    socket.timeout(8000).emit(`${area}:join`, { restaurantAccountId }, (timeoutError, error, response) =>
      done({ timeoutError, error, response }),
    );
  });
}

// Counts the change signals of one area.
function changes(socket, area) {
  const seen = { count: 0, waiters: [] };
  socket.on(`${area}:changed`, (...args) => {
    seen.count += 1;
    seen.args = args;
    for (const waiter of seen.waiters.splice(0)) waiter();
  });
  seen.next = () => new Promise((done) => seen.waiters.push(done));
  return seen;
}

let origin;
let owner;
let other;
let work;

before(async () => {
  assert.ok(existsSync(serverBinary), `server not built: ${serverBinary} (run make build)`);
  work = mkdtempSync(join(tmpdir(), "velmor-realtime-e2e-"));
  const databaseUrl = `sqlite:${join(work, "velmor.db")}`;
  seed(databaseUrl);
  origin = await startServer(databaseUrl);
  owner = await user(origin, OWNER);
  other = await user(origin, OTHER);
});

after(async () => {
  for (const socket of sockets.splice(0)) socket.disconnect();
  await stopServers();
  if (work) rmSync(work, { recursive: true, force: true });
});

test("connects, joins and acknowledges over polling only, WebSocket only and the upgrade", async () => {
  for (const [mode, transports] of [
    ["polling", ["polling"]],
    ["websocket", ["websocket"]],
    ["upgrade", ["polling", "websocket"]],
  ]) {
    const socket = connect(origin, { transports, auth: { token: await owner.token() }, withCredentials: true });
    const upgraded = mode === "upgrade" ? new Promise((done) => socket.io.engine.once("upgrade", done)) : null;
    await connected(socket);
    if (upgraded) await upgraded;
    assert.equal(socket.io.engine.transport.name, mode === "polling" ? "polling" : "websocket", mode);
    const ack = await joinRoom(socket, "tables", owner.restaurantId);
    assert.deepEqual(ack, { timeoutError: null, error: "", response: { joined: true } }, mode);
    socket.disconnect();
  }
});

test("a missing or wrong token is refused at connect", async () => {
  for (const [auth, message] of [
    [undefined, "Gerçek zamanlı bağlantı için giriş bilgisi eksik."],
    [{ token: "" }, "Gerçek zamanlı bağlantı için giriş bilgisi eksik."],
    [{ token: "abc.def" }, "Gerçek zamanlı bağlantı bilgisi geçersiz."],
    [{ token: (await owner.token()).slice(0, -2) + "AA" }, "Gerçek zamanlı bağlantı bilgisi geçersiz."],
  ]) {
    const socket = connect(origin, { transports: ["polling", "websocket"], auth });
    const error = await connected(socket).then(
      () => null,
      (e) => e,
    );
    assert.ok(error, `connected with ${JSON.stringify(auth)}`);
    assert.equal(error.message, message);
    assert.equal(socket.active, false, "a refused handshake is final for the client");
    socket.disconnect();
  }
});

test("a join for a restaurant the user may not use is refused", async () => {
  const socket = connect(origin, { auth: { token: await owner.token() } });
  await connected(socket);
  const refused = await joinRoom(socket, "packages", other.restaurantId);
  assert.equal(refused.timeoutError, null);
  assert.equal(refused.error, "Bu işletmeye erişim yetkiniz yok.");
  assert.deepEqual(refused.response, { joined: false });
  socket.disconnect();
});

test("a change reaches only the room of its restaurant and area", async () => {
  const mine = connect(origin, { auth: { token: await owner.token() } });
  const theirs = connect(origin, { auth: { token: await other.token() } });
  const myPrint = connect(origin, { auth: { token: await owner.token() } });
  await Promise.all([connected(mine), connected(theirs), connected(myPrint)]);
  const myTables = changes(mine, "tables");
  const theirTables = changes(theirs, "tables");
  const printSignals = changes(myPrint, "print");
  const printTables = changes(myPrint, "tables");
  assert.equal((await joinRoom(mine, "tables", owner.restaurantId)).response.joined, true);
  assert.equal((await joinRoom(theirs, "tables", other.restaurantId)).response.joined, true);
  assert.equal((await joinRoom(myPrint, "print", owner.restaurantId)).response.joined, true);

  const first = myTables.next();
  await owner.touchTables();
  await first;
  assert.deepEqual(myTables.args, [], "the signal carries no data");

  const second = theirTables.next();
  await other.touchTables();
  await second;
  // The other restaurant's write, processed after ours, reached only its own room.
  assert.equal(myTables.count, 1);
  assert.equal(theirTables.count, 1);
  assert.equal(printSignals.count + printTables.count, 0);
  for (const s of [mine, theirs, myPrint]) s.disconnect();
});

test("after a dropped connection the client reconnects with a fresh token and joins again", async () => {
  const tokens = [];
  const socket = connect(origin, {
    reconnection: true,
    reconnectionDelay: 100,
    reconnectionDelayMax: 200,
    auth: (send) => {
      owner.token().then((token) => {
        tokens.push(token);
        send({ token });
      });
    },
  });
  const signals = changes(socket, "tables");
  await connected(socket);
  assert.equal((await joinRoom(socket, "tables", owner.restaurantId)).response.joined, true);
  const reconnected = new Promise((done) => socket.io.once("reconnect", done));
  socket.io.engine.close(); // the network drops
  await reconnected;
  if (!socket.connected) await new Promise((done) => socket.once("connect", done));
  assert.equal(tokens.length, 2, "one token fetched for each handshake");
  assert.equal((await joinRoom(socket, "tables", owner.restaurantId)).response.joined, true);
  const next = signals.next();
  await owner.touchTables();
  await next;
  socket.disconnect();
});

test("polling answers carry credentialed CORS for allowed origins only", async () => {
  const allowed = await fetch(`${origin}/socket.io/?EIO=4&transport=polling`, { headers: { origin: "http://localhost:5173" } });
  assert.equal(allowed.status, 200);
  assert.equal(allowed.headers.get("access-control-allow-origin"), "http://localhost:5173");
  assert.equal(allowed.headers.get("access-control-allow-credentials"), "true");
  const open = await allowed.text();
  assert.equal(open[0], "0");
  assert.equal(typeof JSON.parse(open.slice(1)).sid, "string");
  const refused = await fetch(`${origin}/socket.io/?EIO=4&transport=polling`, { headers: { origin: "https://elsewhere.example" } });
  assert.equal(refused.status, 403);
  assert.equal(refused.headers.get("access-control-allow-origin"), null);
});

test("on PostgreSQL a change made through one server process reaches a client of another", { skip: !postgresUrl && "VELMOR_TEST_POSTGRES_URL not set" }, async () => {
  const database = `velmor_rt_${process.pid}_${Date.now()}`;
  const admin = postgresUrl;
  const psql = spawnSync("psql", [admin, "-v", "ON_ERROR_STOP=1", "-c", `CREATE DATABASE ${database}`], { encoding: "utf8" });
  assert.equal(psql.status, 0, psql.stderr);
  const databaseUrl = admin.replace(/\/[^/?]*(\?|$)/, `/${database}$1`);
  seed(databaseUrl);
  const first = await startServer(databaseUrl);
  const second = await startServer(databaseUrl);
  const writer = await user(second, OWNER);
  const reader = await user(first, OWNER);
  const socket = connect(first, { auth: { token: await reader.token() } });
  const signals = changes(socket, "tables");
  await connected(socket);
  assert.equal((await joinRoom(socket, "tables", reader.restaurantId)).response.joined, true);
  const next = signals.next();
  await writer.touchTables();
  await next;
  assert.equal(signals.count, 1);
  socket.disconnect();
});
