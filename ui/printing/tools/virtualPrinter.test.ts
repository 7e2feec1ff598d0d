// The virtual receipt printer over a real TCP socket: bytes kept unchanged, one
// numbered job per connection, the paper drawn as a PNG.
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { connect } from "node:net";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { decode, toLines, toSvg } from "./escposView.mjs";
import { startVirtualPrinter, type VirtualPrinter } from "./virtualPrinter.mjs";

const golden = (name: string) => readFileSync(join(dirname(fileURLToPath(import.meta.url)), "..", "golden", name));

function send(printer: VirtualPrinter, ...parts: Uint8Array[]): Promise<void> {
  return new Promise((resolve, reject) => {
    const socket = connect(printer.port, printer.host, async () => {
      // Sent in pieces, as a slow network would deliver them.
      for (const part of parts) socket.write(part);
      socket.end();
    });
    socket.on("error", reject);
    socket.on("close", () => resolve());
  });
}

/** Width and height from the PNG header. */
function pngSize(file: string): [number, number] {
  const png = readFileSync(file);
  expect(png.subarray(1, 4).toString()).toBe("PNG");
  return [png.readUInt32BE(16), png.readUInt32BE(20)];
}

let dir: string;
let printer: VirtualPrinter | null = null;
beforeEach(() => {
  dir = mkdtempSync(join(tmpdir(), "virtual-printer-"));
});
afterEach(async () => {
  await printer?.close();
  printer = null;
  rmSync(dir, { recursive: true, force: true });
});

// Drawing runs rsvg-convert, which takes its time on a busy machine.
describe("virtual receipt printer", { timeout: 30_000 }, () => {
  it("stores each connection's bytes unchanged and draws the paper at the paper's width", async () => {
    printer = await startVirtualPrinter({ port: 0, outDir: dir });
    const receipt = golden("delivery-receipt-80mm.bin");
    const bill = golden("table-bill-58mm.bin");
    await send(printer, receipt.subarray(0, 100), receipt.subarray(100));
    await printer.waitForJobs(1);
    await send(printer, bill);
    const [first, second] = await printer.waitForJobs(2);

    expect([first.binPath, second.binPath]).toEqual([join(dir, "job-0001.bin"), join(dir, "job-0002.bin")]);
    expect(readFileSync(first.binPath).equals(receipt)).toBe(true);
    expect(readFileSync(second.binPath).equals(bill)).toBe(true);
    expect(first.error).toBeNull();
    expect(pngSize(first.pngPath!)[0]).toBe(576);
    expect(pngSize(second.pngPath!)[0]).toBe(384);
    const text = readFileSync(first.txtPath, "utf8");
    for (const part of ["B C|KÖŞE LOKANTASI", "B  |Şükrü Çağlar Öztürk", "BH |TOPLAM", "[logo 24x6]", "[qr https://efatura.example.test/f/ABC123?k=ğ]", "[cut]"]) {
      expect(text).toContain(part);
    }
  });

  it("makes no job of an empty connection and numbers on after the jobs already in the folder", async () => {
    writeFileSync(join(dir, "job-0041.bin"), "x");
    printer = await startVirtualPrinter({ port: 0, outDir: dir });
    await send(printer);
    await send(printer, Uint8Array.from([27, 64, 65, 10]));
    const [job] = await printer.waitForJobs(1);
    expect(job.number).toBe(42);
    expect(printer.jobs).toHaveLength(1);
    expect(job.lines).toEqual(["   |A"]);
  });

  it("keeps and draws damaged jobs without stopping", async () => {
    printer = await startVirtualPrinter({ port: 0, outDir: dir });
    const damaged = [
      // A QR code with empty data, then one too long for any code.
      [29, 40, 107, 3, 0, 49, 80, 48, 29, 40, 107, 3, 0, 49, 81, 48],
      [29, 40, 107, 0x0b, 0x1c, 49, 80, 48, ...new Array(7176).fill(65), 29, 40, 107, 3, 0, 49, 81, 48],
      // A raster picture cut short, and a command missing its argument.
      [29, 118, 48, 0, 4, 0, 100, 0, 255, 255],
      [65, 66, 27],
    ];
    for (const bytes of damaged) await send(printer, Uint8Array.from(bytes));
    const jobs = await printer.waitForJobs(damaged.length);
    for (const [i, job] of jobs.entries()) {
      expect(job.error).toBeNull();
      expect(readFileSync(job.binPath).equals(Buffer.from(damaged[i]))).toBe(true);
      pngSize(job.pngPath!);
    }
  });

  it("refuses to start on a port that is taken", async () => {
    printer = await startVirtualPrinter({ port: 0, outDir: dir });
    await expect(startVirtualPrinter({ port: printer.port, outDir: dir })).rejects.toThrow();
  });
});

describe("reading the bytes as the printer does", () => {
  it("decodes every byte of code page 857 and resets the style on ESC @", () => {
    const bytes = [27, 69, 1, 29, 33, 1, 27, 97, 1, 128, 166, 152, 153, 158, 154, 135, 167, 141, 148, 159, 129, 10, 27, 64, 181, 213, 10];
    expect(toLines(decode(bytes))).toEqual(["BHC|ÇĞİÖŞÜçğıöşü", "   |Á?"]);
  });

  it("draws a QR code with the error correction the bytes ask for", () => {
    const qr = (level: number) => [
      29, 40, 107, 3, 0, 49, 67, 4, 29, 40, 107, 3, 0, 49, 69, level,
      29, 40, 107, 8, 0, 49, 80, 48, 104, 116, 116, 112, 115, 29, 40, 107, 3, 0, 49, 81, 48,
    ];
    const [low] = decode(qr(48));
    const [high] = decode(qr(51));
    expect([low.type, low.level, high.level]).toEqual(["qr", "L", "H"]);
    // Different levels give different symbols: the picture follows the bytes.
    expect(toSvg([low])).not.toBe(toSvg([high]));
  });
});
