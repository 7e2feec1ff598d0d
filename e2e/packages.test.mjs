// The two Debian packages a restaurant installs, built from this build by
// CPack: their file lists, their dependencies and scripts, the service unit as
// systemd reads it, and the server taken out of its package (into a temporary
// folder, never installed here) starting with the package's own settings and
// serving the interface.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { copyFileSync, existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { buildDir, freePort, started, stopped, waitFor } from "./support.mjs";

let work;
let packages;
let serverChild;

function run(command, args, options = {}) {
  const result = spawnSync(command, args, { encoding: "utf8", maxBuffer: 64 << 20, ...options });
  assert.equal(result.status, 0, `${command} ${args.join(" ")} failed:\n${result.stdout}\n${result.stderr}`);
  return result.stdout;
}

function contents(deb) {
  return run("dpkg-deb", ["-c", deb])
    .split("\n")
    .filter(Boolean)
    .map((line) => line.split(/\s+/).slice(5).join(" ").replace(/^\./, "").replace(/ -> .*$/, ""));
}

before(() => {
  assert.ok(existsSync(join(buildDir, "CPackConfig.cmake")), `no CPack configuration in ${buildDir} (run make build)`);
  work = mkdtempSync(join(tmpdir(), "velmor-packages-e2e-"));
  run("cpack", ["-B", join(work, "out")], { cwd: buildDir });
  const debs = readdirSync(join(work, "out")).filter((name) => name.endsWith(".deb"));
  packages = Object.fromEntries(debs.map((name) => [name.split("_")[0], join(work, "out", name)]));
  assert.deepEqual(Object.keys(packages).sort(), ["velmor-pos", "velmor-server"]);
});

after(async () => {
  await stopped(serverChild);
  if (work) rmSync(work, { recursive: true, force: true });
});

test("velmor-pos holds the program, its menu entry and icon, and depends on Debian's Qt", () => {
  const files = contents(packages["velmor-pos"]);
  for (const path of [
    "/usr/lib/velmor-pos/velmor_pos",
    "/usr/bin/velmor-pos",
    "/usr/share/applications/com.velmor.pos.desktop",
    "/usr/share/icons/hicolor/scalable/apps/com.velmor.pos.svg",
    "/usr/share/icons/hicolor/256x256/apps/com.velmor.pos.png",
  ]) {
    assert.ok(files.includes(path), `velmor-pos has ${path}`);
  }
  assert.ok(!files.some((path) => path.includes("libcid") || path.includes("cidshow")), "the stand-in caller-ID library stays out");
  const depends = run("dpkg-deb", ["-f", packages["velmor-pos"], "Depends"]);
  for (const name of ["libqt6webenginecore6 ", "libqt6webenginecore6-bin", "libqt6webengine6-data", "libqt6printsupport6", "libcups2"]) {
    assert.ok(depends.includes(name.trim()), `velmor-pos depends on ${name.trim()}: ${depends}`);
  }
  const root = join(work, "pos");
  run("dpkg-deb", ["-x", packages["velmor-pos"], root]);
  const entry = readFileSync(join(root, "usr/share/applications/com.velmor.pos.desktop"), "utf8");
  assert.match(entry, /^Exec=velmor-pos$/m);
  assert.match(entry, /^Icon=com\.velmor\.pos$/m);
});

test("velmor-server holds the server, the interface, the migrations and a hardened service that systemd accepts", () => {
  const files = contents(packages["velmor-server"]);
  for (const path of [
    "/usr/bin/velmor-server",
    "/usr/share/velmor-server/ui/index.html",
    "/usr/share/velmor-server/ui/garson.html",
    "/lib/systemd/system/velmor-server.service",
    "/usr/lib/sysusers.d/velmor-server.conf",
    "/etc/velmor/velmor-server.env",
  ]) {
    assert.ok(files.includes(path), `velmor-server has ${path}`);
  }
  assert.ok(files.some((path) => /^\/usr\/share\/velmor-server\/migrations\/\d+_.*\.sql$/.test(path)), "the migrations are in");

  const control = join(work, "server-control");
  run("dpkg-deb", ["-e", packages["velmor-server"], control]);
  assert.equal(readFileSync(join(control, "conffiles"), "utf8").trim(), "/etc/velmor/velmor-server.env");
  assert.match(readFileSync(join(control, "postinst"), "utf8"), /systemd-sysusers velmor-server\.conf/);

  const root = join(work, "server");
  run("dpkg-deb", ["-x", packages["velmor-server"], root]);
  const unit = readFileSync(join(root, "lib/systemd/system/velmor-server.service"), "utf8");
  for (const line of [
    "User=velmor",
    "EnvironmentFile=/etc/velmor/velmor-server.env",
    "StateDirectory=velmor",
    "ExecStartPre=/usr/bin/velmor-server migrate",
    "ExecStart=/usr/bin/velmor-server serve",
    "Restart=on-failure",
    "NoNewPrivileges=yes",
    "PrivateTmp=yes",
    "ProtectSystem=strict",
    "ProtectHome=yes",
  ]) {
    assert.ok(unit.split("\n").includes(line), `the unit says ${line}`);
  }
  // systemd reads the unit inside the unpacked tree, with this machine's own units
  // (the targets it is ordered against) copied beside it.
  const verifyRoot = join(work, "verify");
  run("dpkg-deb", ["-x", packages["velmor-server"], verifyRoot]);
  const units = "/lib/systemd/system";
  for (const name of readdirSync(units)) {
    const target = join(verifyRoot, units, name);
    if (statSync(join(units, name)).isFile() && !existsSync(target)) copyFileSync(join(units, name), target);
  }
  const verify = spawnSync("systemd-analyze", ["verify", "--root", verifyRoot, `${units}/velmor-server.service`], {
    encoding: "utf8",
  });
  // A value systemd cannot read is only a warning: the output must be empty too.
  assert.equal(verify.status, 0, `systemd-analyze verify:\n${verify.stdout}\n${verify.stderr}`);
  assert.equal(`${verify.stdout}${verify.stderr}`.trim(), "", "systemd-analyze verify has nothing to say");
});

test("the server out of its package starts with the package's settings (moved into a temporary folder) and serves the interface", async () => {
  const root = join(work, "server");
  if (!existsSync(root)) run("dpkg-deb", ["-x", packages["velmor-server"], root]);
  // The package's settings, every path of the installed system taken into the folder.
  const env = {};
  for (const line of readFileSync(join(root, "etc/velmor/velmor-server.env"), "utf8").split("\n")) {
    const match = line.match(/^([A-Z_]+)=(.*)$/);
    if (match) env[match[1]] = match[2].replace(/(^|:)\/(var|usr|etc)\//g, `$1${root}/$2/`);
  }
  assert.equal(env.VELMOR_LISTEN, "127.0.0.1:3001", "the package listens on this computer only");
  const port = await freePort();
  env.VELMOR_LISTEN = `127.0.0.1:${port}`;
  const stateDir = join(root, "var/lib/velmor");
  mkdirSync(stateDir, { recursive: true });
  const binary = join(root, "usr/bin/velmor-server");
  const clean = { PATH: process.env.PATH, ...env };

  run(binary, ["migrate"], { cwd: stateDir, env: clean });
  serverChild = started(binary, ["serve"], env, "packaged velmor-server");
  const origin = `http://127.0.0.1:${port}`;
  try {
    await waitFor(async () => (await fetch(`${origin}/health`)).ok, "the packaged server");
  } catch (error) {
    throw new Error(`${error.message}\n${serverChild.log()}`);
  }
  const index = await fetch(`${origin}/`);
  assert.equal(index.status, 200);
  assert.match(await index.text(), /<div id="root">/);
  assert.equal((await fetch(`${origin}/garson.html`)).status, 200);
  assert.ok(existsSync(join(stateDir, "velmor.db")), "the database lives in the service's folder");
});
