// What every end-to-end file needs: paths of the built programs, free ports,
// waiting, child processes that are always stopped, the real server and Chromium.
import assert from "node:assert/strict";
import { spawn, spawnSync } from "node:child_process";
import { existsSync, readFileSync } from "node:fs";
import { createServer } from "node:net";
import { join, resolve } from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
import { chromium } from "playwright-core";

export const root = resolve(import.meta.dirname, "..");
export const buildDir = resolve(root, process.env.VELMOR_BUILD_DIR ?? "build");
export const serverBinary = join(buildDir, "server", "velmor-server");
export const hostBinary = join(buildDir, "host", "velmor_pos");
export const dist = join(root, "ui", "dist");
export const postgresUrl = process.env.VELMOR_TEST_POSTGRES_URL ?? "";

/** Binds `port` on 127.0.0.1 and lets it go again: a free port, or the given one when it is free. */
export function freePort(port = 0) {
  return new Promise((done, fail) => {
    const server = createServer();
    server.on("error", fail);
    server.listen(port, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => done(port));
    });
  });
}

export async function waitFor(check, what, attempts = 300) {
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

/** A child process whose output is kept for the failure message. */
export function started(command, args, env, name) {
  const child = spawn(command, args, { env: { ...process.env, ...env }, stdio: ["ignore", "pipe", "pipe"] });
  let output = "";
  child.stdout.on("data", (d) => (output += d));
  child.stderr.on("data", (d) => (output += d));
  child.log = () => `--- ${name} output ---\n${output.slice(-4000)}`;
  return child;
}

export async function stopped(child) {
  if (!child || child.exitCode !== null || child.signalCode !== null) return;
  const exit = new Promise((done) => child.once("exit", done));
  child.kill("SIGTERM");
  const timer = setTimeout(() => child.kill("SIGKILL"), 5000);
  await exit;
  clearTimeout(timer);
}

/** The back-end origin the desktop host's pages were built for. */
export function builtApiOrigin() {
  const cache = join(buildDir, "CMakeCache.txt");
  const line = existsSync(cache) && readFileSync(cache, "utf8").match(/^VELMOR_API_ORIGIN:STRING=(.*)$/m);
  return line && line[1] ? line[1].trim() : "http://127.0.0.1:3001";
}

/**
 * The real server on its own database. `port` defaults to a free one; pass the
 * built origin's port when the desktop host must reach it.
 */
export async function startServer({ databaseUrl, port, env = {} }) {
  assert.ok(existsSync(serverBinary), `server not built: ${serverBinary} (run make build)`);
  // A server left running on a fixed port would answer in place of this one.
  const listenPort = await freePort(port).catch((error) => {
    throw new Error(`port ${port} is taken (a server left running?): ${error.message}`);
  });
  const origin = `http://127.0.0.1:${listenPort}`;
  const serverEnv = {
    VELMOR_DATABASE_URL: databaseUrl,
    VELMOR_LISTEN: `127.0.0.1:${listenPort}`,
    VELMOR_STATIC_DIR: dist,
    VELMOR_PUBLIC_URL: origin,
    ...env,
  };
  const cli = (args, extra = {}) => {
    const run = spawnSync(serverBinary, args, { env: { ...process.env, ...serverEnv, ...extra }, encoding: "utf8", input: "" });
    assert.equal(run.status, 0, `velmor-server ${args.join(" ")} failed:\n${run.stdout}\n${run.stderr}`);
    return run.stdout;
  };
  const child = started(serverBinary, ["serve"], serverEnv, "velmor-server");
  try {
    await waitFor(async () => (await fetch(`${origin}/health`)).ok, `the server on ${origin}`);
  } catch (error) {
    await stopped(child);
    throw new Error(`${error.message} (is port ${listenPort} taken?)\n${child.log()}`);
  }
  return { origin, port: listenPort, child, cli, stop: () => stopped(child) };
}

/** Debian's Chromium, headless, with a fresh profile per launch; `extraArgs` add switches. */
export function launchChromium(extraArgs = []) {
  return chromium.launch({
    executablePath: "/usr/bin/chromium",
    args: [
      "--headless",
      "--no-sandbox",
      "--disable-gpu",
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      ...extraArgs,
    ],
  });
}

/**
 * The desktop host, headless, on its own profile, with its built-in page reached
 * through the DevTools port: { child, browser, page, debugPort, stop }.
 */
export async function launchHost(profileDir, env = {}) {
  assert.ok(existsSync(hostBinary), `desktop host not built: ${hostBinary} (run make build)`);
  const debugPort = await freePort();
  const child = started(
    hostBinary,
    [],
    {
      QT_QPA_PLATFORM: "offscreen",
      QTWEBENGINE_DISABLE_SANDBOX: "1",
      QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${debugPort}`,
      VELMOR_PROFILE_DIR: profileDir,
      ...env,
    },
    "velmor_pos",
  );
  const endpoint = `http://127.0.0.1:${debugPort}`;
  try {
    await waitFor(async () => (await fetch(`${endpoint}/json/version`)).ok, "the host's debugging port");
    const browser = await chromium.connectOverCDP(endpoint, { noDefaults: true });
    const page = await waitFor(() => browser.contexts()[0]?.pages().find((p) => p.url().startsWith("velmor://app/")), "the host's page");
    await page.waitForLoadState("domcontentloaded");
    const stop = async () => {
      await browser.close().catch(() => {});
      await stopped(child);
    };
    return { child, browser, page, debugPort, stop };
  } catch (error) {
    await stopped(child);
    throw new Error(`${error.message}\n${child.log()}`);
  }
}

/** A logged-in API user (cookie jar kept here), with the business context chosen. */
export async function apiUser(origin, email, password) {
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
  const login = await call("POST", "/auth/business/login", { email, password, remember: true });
  assert.equal(login.status, 200, JSON.stringify(login.body));
  const restaurant = login.body.restaurants[0];
  const branchId = restaurant.branches[0]?.id ?? null;
  const context = await call("POST", "/auth/business/context", { restaurantId: restaurant.id, branchId });
  assert.equal(context.status, 200, JSON.stringify(context.body));
  return { restaurantId: restaurant.id, call };
}
