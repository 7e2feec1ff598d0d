// A network receipt printer for computers without one. It listens on TCP like a
// thermal printer's raw port, keeps every job's bytes unchanged and draws the paper:
//   job-0001.bin  the bytes as received (one connection is one job)
//   job-0001.txt  the lines the picture shows, as escposView prints them
//   job-0001.png  the paper: fonts, sizes, bold, centring, logo, QR codes, cut
//   node ui/printing/tools/virtualPrinter.mjs [--port 9100] [--host 127.0.0.1] [--out var/virtual-printer]
// or VELMOR_PRINTER_PORT, VELMOR_PRINTER_HOST, VELMOR_PRINTER_DIR.
import { mkdirSync, readdirSync } from "node:fs";
import { writeFile } from "node:fs/promises";
import { createServer } from "node:net";
import { join, resolve } from "node:path";
import { decode, toLines, toPng } from "./escposView.mjs";

// Far beyond any receipt (a full-width logo is about 17 KB); a larger stream is not a print.
export const MAX_JOB_BYTES = 8 << 20;
// A job ends when the sender closes, or after this long without data.
const IDLE_MS = 10_000;

const jobName = (n) => `job-${String(n).padStart(4, "0")}`;

function lastJobNumber(dir) {
  let last = 0;
  for (const name of readdirSync(dir)) {
    const m = /^job-(\d+)\.bin$/.exec(name);
    if (m) last = Math.max(last, Number(m[1]));
  }
  return last;
}

/**
 * Starts listening; resolves once the port is open. Numbering continues after
 * the jobs already in the folder. `log` receives one Turkish line per event.
 */
export async function startVirtualPrinter({
  host = "127.0.0.1",
  port = 9100,
  outDir = "var/virtual-printer",
  log = () => {},
  idleMs = IDLE_MS,
} = {}) {
  const dir = resolve(outDir);
  mkdirSync(dir, { recursive: true });
  let next = lastJobNumber(dir) + 1;
  const jobs = [];
  const waiting = [];
  const pending = new Set();

  async function store(number, bytes) {
    const base = join(dir, jobName(number));
    const job = { number, bytes, binPath: `${base}.bin`, txtPath: `${base}.txt`, pngPath: `${base}.png`, lines: [], error: null };
    await writeFile(job.binPath, bytes);
    try {
      const blocks = decode(bytes);
      job.lines = toLines(blocks);
      await writeFile(job.txtPath, job.lines.join("\n") + "\n");
      await writeFile(job.pngPath, await toPng(blocks));
      log(`Fiş ${jobName(number)}: ${bytes.length} bayt → ${job.pngPath}`);
    } catch (error) {
      // The bytes are kept even when the picture cannot be drawn.
      job.error = error instanceof Error ? error.message : String(error);
      job.pngPath = null;
      log(`Fiş ${jobName(number)} çizilemedi (${job.error}); baytlar ${job.binPath} dosyasında.`);
    }
    // Drawing takes longer for some papers than others; the list stays in job order.
    jobs.push(job);
    jobs.sort((a, b) => a.number - b.number);
    for (const wake of waiting.splice(0)) wake();
  }

  const server = createServer((socket) => {
    const chunks = [];
    let size = 0;
    let refused = false;
    socket.setTimeout(idleMs, () => socket.end());
    socket.on("data", (chunk) => {
      if (refused) return;
      size += chunk.length;
      if (size > MAX_JOB_BYTES) {
        refused = true;
        chunks.length = 0;
        log(`${MAX_JOB_BYTES} bayttan büyük bir iş geldi; bağlantı kesildi, iş yazdırılmadı.`);
        socket.destroy();
        return;
      }
      chunks.push(chunk);
    });
    socket.on("error", () => {});
    socket.on("close", () => {
      // A connection that sent nothing (a port check) is no job.
      if (refused || size === 0) return;
      const done = store(next++, Buffer.concat(chunks)).finally(() => pending.delete(done));
      pending.add(done);
    });
  });

  await new Promise((resolveListen, reject) => {
    server.once("error", reject);
    server.listen(port, host, () => {
      server.off("error", reject);
      resolveListen();
    });
  });
  const address = server.address();
  log(`Sanal fiş yazıcısı ${address.address}:${address.port} adresinde; fişler ${dir} klasörüne.`);

  return {
    host: address.address,
    port: address.port,
    outDir: dir,
    /** Finished jobs, by job number. */
    jobs,
    /** Resolves with the first `count` finished jobs. */
    async waitForJobs(count, timeoutMs = 30_000) {
      const deadline = Date.now() + timeoutMs;
      while (jobs.length < count) {
        const left = deadline - Date.now();
        if (left <= 0) throw new Error(`sanal yazıcı ${count} iş beklerken süre doldu (${jobs.length} geldi)`);
        await new Promise((wake) => {
          const timer = setTimeout(wake, left);
          waiting.push(() => {
            clearTimeout(timer);
            wake();
          });
        });
      }
      return jobs.slice(0, count);
    },
    /** Stops listening and waits for the jobs still being stored. */
    async close() {
      await new Promise((done) => server.close(() => done()));
      await Promise.allSettled([...pending]);
    },
  };
}

function option(args, name) {
  const i = args.indexOf(name);
  if (i >= 0) return args[i + 1];
  const joined = args.find((a) => a.startsWith(`${name}=`));
  return joined?.slice(name.length + 1);
}

if (process.argv[1] && import.meta.url.endsWith(process.argv[1].split("/").pop())) {
  const args = process.argv.slice(2);
  if (args.includes("--help") || args.includes("-h")) {
    console.log("kullanım: virtualPrinter.mjs [--port 9100] [--host 127.0.0.1] [--out var/virtual-printer]");
    process.exit(0);
  }
  const port = Number(option(args, "--port") ?? process.env.VELMOR_PRINTER_PORT ?? 9100);
  if (!Number.isInteger(port) || port < 0 || port > 65535) {
    console.error("Port 0 ile 65535 arasında bir tam sayı olmalı.");
    process.exit(2);
  }
  const host = option(args, "--host") ?? process.env.VELMOR_PRINTER_HOST ?? "127.0.0.1";
  const outDir = option(args, "--out") ?? process.env.VELMOR_PRINTER_DIR ?? "var/virtual-printer";
  try {
    const printer = await startVirtualPrinter({ host, port, outDir, log: (line) => console.log(line) });
    const stop = () => printer.close().then(() => process.exit(0));
    process.on("SIGINT", stop);
    process.on("SIGTERM", stop);
  } catch (error) {
    console.error(`Sanal fiş yazıcısı başlatılamadı: ${error.message}`);
    process.exit(1);
  }
}
