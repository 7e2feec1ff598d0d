// The realtime channel against the real server, spoken by the official
// socket.io-client: polling, WebSocket and the upgrade between them, the token
// check at connect, joining rooms, change signals after real writes, and on
// PostgreSQL the signal crossing from one server process to another.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { randomBytes } from "node:crypto";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { io } from "socket.io-client";
import { apiUser, postgresUrl, startServer } from "./support.mjs";

// Passwords reach the server only through the environment; each run makes its own.
const PASSWORD = `E2e-${randomBytes(9).toString("base64url")}`;
const OWNER = "owner@demo.velmor";
const OTHER = "ikinci@demo.velmor";

// Two businesses, each with its own owner.
function seed(server) {
  server.cli(["seed-demo"], { VELMOR_DEMO_EMAIL: OWNER, VELMOR_DEMO_PASSWORD: PASSWORD });
  server.cli(
    ["add-business", "--name", "İkinci Restoran", "--city", "İstanbul", "--district", "Beşiktaş", "--owner-email", OTHER],
    { VELMOR_PASSWORD: PASSWORD },
  );
}

const servers = [];

async function serve(databaseUrl) {
  const server = await startServer({ databaseUrl });
  servers.push(server);
  return server;
}

// A logged-in user of one server, with its chosen business.
async function user(origin, email) {
  const { restaurantId, call } = await apiUser(origin, email, PASSWORD);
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
  return { restaurantId, call, token, touchTables };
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
  work = mkdtempSync(join(tmpdir(), "velmor-realtime-e2e-"));
  const server = await serve(`sqlite:${join(work, "velmor.db")}`);
  seed(server);
  origin = server.origin;
  owner = await user(origin, OWNER);
  other = await user(origin, OTHER);
});

after(async () => {
  for (const socket of sockets.splice(0)) socket.disconnect();
  await Promise.all(servers.splice(0).map((server) => server.stop()));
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
  const first = await serve(databaseUrl);
  seed(first);
  const second = await serve(databaseUrl);
  const writer = await user(second.origin, OWNER);
  const reader = await user(first.origin, OWNER);
  const socket = connect(first.origin, { auth: { token: await reader.token() } });
  const signals = changes(socket, "tables");
  await connected(socket);
  assert.equal((await joinRoom(socket, "tables", reader.restaurantId)).response.joined, true);
  const next = signals.next();
  await writer.touchTables();
  await next;
  assert.equal(signals.count, 1);
  socket.disconnect();
});
