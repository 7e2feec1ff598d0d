// The desktop host's native commands from the page: a test print reaches a
// fake printer listening on 127.0.0.1 byte for byte, directly over TCP and
// through a private cupsd started here; a call simulated on the stand-in
// caller-ID library reaches the page as "callerid:call". The real host runs
// headless and is attached through its remote debugging port.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { spawn, spawnSync } from "node:child_process";
import { appendFileSync, chmodSync, existsSync, mkdirSync, mkdtempSync, rmSync, symlinkSync, writeFileSync } from "node:fs";
import { connect, createServer } from "node:net";
import { join } from "node:path";
import { chromium } from "playwright-core";
import { buildDir, freePort, hostBinary, waitFor } from "./support.mjs";

const cidLibrary = join(buildDir, "host", "cidshow", "x64", "libcid.so");

// cupsd runs the backend as root from its own folders; without root or cupsd
// the CUPS cases are skipped (as in the host's unit tests).
const cupsAvailable =
  process.getuid?.() === 0 && spawnSync("sh", ["-c", "command -v cupsd && command -v lpadmin"]).status === 0;

// Unlike the shared started/stopped, each child here leads its own process
// group, so stopping it also stops what it started (the host's web engine
// processes, cupsd's backends).
const children = new Set();

function started(command, args, env, name) {
  const child = spawn(command, args, {
    env: { ...process.env, ...env },
    stdio: ["ignore", "pipe", "pipe"],
    detached: true,
  });
  children.add(child);
  child.once("exit", () => children.delete(child));
  let output = "";
  child.stdout.on("data", (d) => (output += d));
  child.stderr.on("data", (d) => (output += d));
  child.log = () => `--- ${name} output ---\n${output.slice(-4000)}`;
  return child;
}

function killGroup(child, signal) {
  try {
    process.kill(-child.pid, signal);
  } catch {
    /* already gone */
  }
}

async function stopped(child) {
  if (!child) return;
  if (child.exitCode === null && child.signalCode === null) {
    const exit = new Promise((done) => child.once("exit", done));
    killGroup(child, "SIGTERM");
    const timer = setTimeout(() => killGroup(child, "SIGKILL"), 5000);
    await exit;
    clearTimeout(timer);
  }
  // Whatever the leader left behind in its group.
  killGroup(child, "SIGKILL");
}

let work;

// Nothing outlives the test file, even when it is interrupted.
process.on("exit", () => {
  for (const child of children) killGroup(child, "SIGKILL");
  if (work) rmSync(work, { recursive: true, force: true });
});
for (const signal of ["SIGINT", "SIGTERM"]) {
  process.once(signal, () => process.exit(130));
}

// A network printer: accepts connections on 127.0.0.1 and records what each
// one sent until it closed.
async function startFakePrinter() {
  const jobs = [];
  const sockets = new Set();
  const server = createServer((socket) => {
    sockets.add(socket);
    socket.once("close", () => sockets.delete(socket));
    const chunks = [];
    socket.on("data", (chunk) => chunks.push(chunk));
    socket.on("end", () => {
      jobs.push(Buffer.concat(chunks));
      socket.end();
    });
    socket.on("error", () => {});
  });
  await new Promise((done) => server.listen(0, "127.0.0.1", done));
  return {
    port: server.address().port,
    jobs,
    nextJob: (count) => waitFor(() => jobs.length >= count && jobs[count - 1], `print job ${count} at the fake printer`, 600),
    close: () =>
      new Promise((done) => {
        server.close(done);
        for (const socket of sockets) socket.destroy();
      }),
  };
}

// A cupsd of our own: its own folders and socket in a temporary folder, and
// a raw backend that forwards each job to the fake printer.
async function startCupsd(dir) {
  mkdirSync(dir, { mode: 0o755 });
  for (const sub of ["conf", "spool", "tmp", "cache", "state", "log", "bin/backend"]) {
    mkdirSync(join(dir, sub), { recursive: true });
  }
  symlinkSync("/usr/lib/cups/daemon", join(dir, "bin/daemon"));
  symlinkSync("/usr/lib/cups/filter", join(dir, "bin/filter"));
  const socket = join(dir, "cups.sock");
  writeFileSync(
    join(dir, "conf/cupsd.conf"),
    `Listen ${socket}\nLogLevel warn\nWebInterface No\nBrowsing No\nDefaultAuthType None\n` +
      "<Policy default>\n<Limit All>\n</Limit>\n</Policy>\n",
    { mode: 0o644 },
  );
  writeFileSync(
    join(dir, "conf/cups-files.conf"),
    [
      `ServerRoot ${dir}/conf`,
      `RequestRoot ${dir}/spool`,
      `TempDir ${dir}/tmp`,
      `CacheDir ${dir}/cache`,
      `StateDir ${dir}/state`,
      `ServerBin ${dir}/bin`,
      "DataDir /usr/share/cups",
      `Printcap ${dir}/printcap`,
      `AccessLog ${dir}/log/access_log`,
      `ErrorLog ${dir}/log/error_log`,
      `PageLog ${dir}/log/page_log`,
      "",
    ].join("\n"),
    { mode: 0o644 },
  );
  // Mode 0700: cupsd runs it as root; the device URI names the loopback port.
  writeFileSync(
    join(dir, "bin/backend/velmortest"),
    "#!/bin/bash\n" +
      "if [ $# -eq 0 ]; then echo 'direct velmortest \"Unknown\" \"Velmor test\"'; exit 0; fi\n" +
      "port=${DEVICE_URI##*:}\n" +
      "exec 3<>/dev/tcp/127.0.0.1/$port || exit 1\n" +
      'cat "${6:-/dev/stdin}" >&3\n',
    { mode: 0o700 },
  );
  const cupsd = started(
    "cupsd",
    ["-f", "-c", join(dir, "conf/cupsd.conf"), "-s", join(dir, "conf/cups-files.conf")],
    {},
    "cupsd",
  );
  cupsd.socket = socket;
  await waitFor(
    () =>
      new Promise((done) => {
        const probe = connect(socket, () => {
          probe.destroy();
          done(true);
        });
        probe.on("error", () => done(false));
      }),
    "the private cupsd",
  ).catch((error) => {
    throw new Error(`${error.message}\n${cupsd.log()}`);
  });
  return cupsd;
}

function addQueue(cupsd, name, port) {
  const added = spawnSync("lpadmin", ["-h", cupsd.socket, "-p", name, "-E", "-v", `velmortest://127.0.0.1:${port}`], {
    encoding: "utf8",
  });
  assert.equal(added.status, 0, `lpadmin failed for ${name}:\n${added.stdout}\n${added.stderr}`);
}

let printer;
let cupsd;
let host;
let browser;
let page;
const callControl = () => join(work, "cid-control");

async function startHost(env) {
  const debugPort = await freePort();
  host = started(
    hostBinary,
    [],
    {
      QT_QPA_PLATFORM: "offscreen",
      QTWEBENGINE_DISABLE_SANDBOX: "1",
      QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${debugPort}`,
      VELMOR_PROFILE_DIR: join(work, "profile"),
      VELMOR_FAKE_CID_CONTROL: callControl(),
      ...env,
    },
    "velmor_pos",
  );
  const endpoint = `http://127.0.0.1:${debugPort}`;
  try {
    await waitFor(async () => (await fetch(`${endpoint}/json/version`)).ok, "the host's debugging port");
    browser = await chromium.connectOverCDP(endpoint, { noDefaults: true });
    page = await waitFor(() => browser.contexts()[0]?.pages().find((p) => p.url().startsWith("velmor://app/")), "the host's page");
    await page.waitForLoadState("domcontentloaded");
  } catch (error) {
    throw new Error(`${error.message}\n${host.log()}`);
  }
}

// Calls a host command from the page: { ok, value } with the parsed result,
// or { ok: false, error } with the failure text the page received.
function invoke(command, args) {
  return page.evaluate(
    ([command, argsJson]) =>
      window.__VELMOR_HOST__.invoke(command, argsJson).then(
        (result) => ({ ok: true, value: JSON.parse(result) }),
        (error) => ({ ok: false, error }),
      ),
    [command, JSON.stringify(args)],
  );
}

// A receipt-like job: every byte value, ESC/POS framing and enough data to
// take several writes.
function receiptBytes() {
  const bytes = [0x1b, 0x40, 0x1b, 0x74, 13];
  for (let i = 0; i < 256; i++) bytes.push(i);
  for (let i = 0; i < 60_000; i++) bytes.push((i * 7) & 0xff);
  bytes.push(0x1d, 0x56, 0x00);
  return bytes;
}

before(async () => {
  assert.ok(existsSync(hostBinary), `desktop host not built: ${hostBinary} (run make build)`);
  assert.ok(existsSync(cidLibrary), `stand-in caller-ID library not built: ${cidLibrary} (run make build)`);
  // Short and traversable: cupsd's socket path has a length limit, and its
  // helpers do not run as the owner of this folder.
  work = mkdtempSync("/tmp/velmor-native-e2e-");
  chmodSync(work, 0o755);
  writeFileSync(callControl(), "");
  printer = await startFakePrinter();
  if (cupsAvailable) {
    cupsd = await startCupsd(join(work, "cups"));
    addQueue(cupsd, "Mutfak_Yazicisi", printer.port);
  }
  await startHost(cupsd ? { CUPS_SERVER: cupsd.socket } : {});
});

after(async () => {
  await browser?.close().catch(() => {});
  await stopped(host);
  await stopped(cupsd);
  await printer?.close();
  if (work) rmSync(work, { recursive: true, force: true });
});

test("a test print from the page reaches a network printer byte for byte", async () => {
  const bytes = receiptBytes();
  const before = printer.jobs.length;
  const printed = await invoke("print_raw", { connection: "network", address: " 127.0.0.1 ", port: printer.port, data: bytes });
  assert.deepEqual(printed, { ok: true, value: null }, host.log());
  const job = await printer.nextJob(before + 1);
  assert.equal(job.length, bytes.length);
  assert.ok(job.equals(Buffer.from(bytes)), "the printer received exactly the bytes sent");

  // Nobody listening on the port: the page gets the failure text.
  const closedPort = await freePort();
  const refused = await invoke("print_raw", { connection: "network", address: "127.0.0.1", port: closedPort, data: [0x1b, 0x40] });
  assert.deepEqual(refused, { ok: false, error: `Yazıcıya ulaşılamadı: 127.0.0.1:${closedPort}` });
});

test("a test print through CUPS reaches the printer unchanged; a missing queue fails", { skip: !cupsAvailable && "needs root and cupsd" }, async () => {
  const listed = await invoke("list_printers", {});
  assert.deepEqual(listed, { ok: true, value: ["Mutfak_Yazicisi"] });

  const bytes = receiptBytes();
  const before = printer.jobs.length;
  const printed = await invoke("print_raw", { connection: "usb", address: "  Mutfak_Yazicisi ", port: 9100, data: bytes });
  assert.deepEqual(printed, { ok: true, value: null }, host.log());
  const job = await printer.nextJob(before + 1);
  assert.equal(job.length, bytes.length);
  assert.ok(job.equals(Buffer.from(bytes)), "the job passed through CUPS unchanged");

  const missing = await invoke("print_raw", { connection: "usb", address: "Olmayan Yazici", port: 9100, data: [1] });
  assert.deepEqual(missing, { ok: false, error: "Yazıcıya bağlanılamadı: Olmayan Yazici" });
});

test("a call on the caller-ID device reaches the page as callerid:call", async () => {
  await page.evaluate(() => {
    window.__calls = [];
    window.__VELMOR_HOST__.listen("callerid:call", (payload) => window.__calls.push(JSON.parse(payload)));
  });
  const status = await invoke("callerid_start", {});
  assert.equal(status.ok, true, status.error);
  assert.equal(status.value.loaded, true, JSON.stringify(status.value));
  assert.equal(status.value.listening, true, JSON.stringify(status.value));
  assert.equal(status.value.dllPath, cidLibrary);

  appendFileSync(callControl(), "call 1 05321234567\n");
  const calls = await waitFor(() => page.evaluate(() => (window.__calls.length > 0 ? window.__calls : null)), "the call on the page");
  assert.equal(calls.length, 1);
  assert.equal(calls[0].line, "1");
  assert.equal(calls[0].number, "05321234567");

  const stoppedStatus = await invoke("callerid_stop", {});
  assert.equal(stoppedStatus.value.listening, false);
});
