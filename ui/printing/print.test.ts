import { readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { RESTAURANT_KEYS, WINDOW_EVENTS } from "../core/storage";
import { DESKTOP_ONLY_TEXT, NO_PRINTER_TEXT, printErrorText, printSheet, printTest, reportPrintError } from "./print";
import { newPrinterRecord, type PrinterRecord } from "./printerRecords";
import { PRINTER_SOUND_URL } from "./printSound";
import { renderTicket } from "./renderTicket";
import { layoutFor, tableSheet } from "./testSheets";

interface Call {
  command: string;
  args: { connection: string; address: string; port: number; data: number[] };
}

let calls: Call[];
let refuse: Record<string, unknown>;
let play: ReturnType<typeof vi.fn>;

function desktop() {
  window.__VELMOR_DESKTOP__ = { version: "0.1.0" };
  window.__VELMOR_HOST__ = {
    invoke: async (command: string, argsJson: string) => {
      const args = JSON.parse(argsJson);
      calls.push({ command, args });
      if (args.address in refuse) throw refuse[args.address];
      return "null";
    },
    listen: () => 0,
    unlisten: () => {},
    setTitle: () => {},
    setFullscreen: () => {},
  };
}

function printer(patch: Partial<PrinterRecord>): PrinterRecord {
  return { ...newPrinterRecord(), connection: "network", port: 9100, ...patch };
}

function store(printers: PrinterRecord[], extra: Record<string, unknown> = {}) {
  localStorage.setItem(`${RESTAURANT_KEYS.printers}:r1`, JSON.stringify({ printers, layout: layoutFor(58), ...extra }));
}

beforeEach(() => {
  calls = [];
  refuse = {};
  play = vi.fn(() => Promise.resolve());
  vi.spyOn(HTMLMediaElement.prototype, "play").mockImplementation(play as never);
});

afterEach(() => {
  delete window.__VELMOR_DESKTOP__;
  delete window.__VELMOR_HOST__;
  vi.restoreAllMocks();
});

describe("printSheet", () => {
  it("fails outside the desktop program", async () => {
    store([printer({ name: "Kasa", address: "127.0.0.1" })]);
    await expect(printSheet("r1", tableSheet(), "")).rejects.toThrow(`Kasa: ${DESKTOP_ONLY_TEXT}`);
  });

  it("needs an enabled printer of the role", async () => {
    desktop();
    store([printer({ name: "Kapalı", enabled: false }), printer({ name: "Mutfak", role: "kitchen" })]);
    await expect(printSheet("r1", tableSheet(), "")).rejects.toThrow(NO_PRINTER_TEXT);
    expect(calls).toEqual([]);
  });

  it("sends all copies in one call, rendered with the printer's settings", async () => {
    desktop();
    const kasa = printer({ name: "Kasa", address: " 10.0.0.5 ", copies: 3, openDrawer: true });
    store([kasa]);
    await printSheet("r1", tableSheet(), "Köşe", { source: "table" });
    const one = renderTicket(tableSheet(), layoutFor(58), kasa, "Köşe", "receipt", null);
    expect(calls).toHaveLength(1);
    expect(calls[0].command).toBe("print_raw");
    expect(calls[0].args).toEqual({ connection: "network", address: " 10.0.0.5 ", port: 9100, data: [...one, ...one, ...one] });
    expect(play).toHaveBeenCalledTimes(1);
  });

  it("prints kitchen tickets on kitchen printers only", async () => {
    desktop();
    store([printer({ name: "Kasa", address: "a" }), printer({ name: "Mutfak", address: "k", role: "kitchen" })]);
    await printSheet("r1", tableSheet(), "", { kitchen: true });
    expect(calls.map((c) => c.args.address)).toEqual(["k"]);
    expect(calls[0].args.data).toEqual(renderTicket(tableSheet(), layoutFor(58), printer({}), "", "kitchen", null));
  });

  it("goes on after failures, joins them, and still plays the sound for the printer that worked", async () => {
    desktop();
    refuse = { a: "Yazıcıya bağlanılamadı.", b: "" };
    store([printer({ name: "Ön", address: "a" }), printer({ name: "Arka", address: "b" }), printer({ name: "Kasa", address: "c" })]);
    await expect(printSheet("r1", tableSheet(), "")).rejects.toThrow("Ön: Yazıcıya bağlanılamadı. | Arka: Yazdırılamadı.");
    expect(calls.map((c) => c.args.address)).toEqual(["a", "b", "c"]);
    expect(play).toHaveBeenCalledTimes(1);
  });

  it("keeps quiet where the settings say so", async () => {
    desktop();
    store([printer({ name: "Kasa", address: "a" })], { soundSources: { quick: false } });
    await printSheet("r1", tableSheet(), "", { source: "quick" });
    await printSheet("r1", tableSheet(), "", { source: "table" });
    expect(play).toHaveBeenCalledTimes(1);
  });
});

describe("printTest and errors", () => {
  it("prints an unsaved printer with its own role and plays the sound without a source", async () => {
    desktop();
    store([], { soundSources: { package: false, table: false, quick: false } });
    const kitchen = printer({ name: "Yeni", address: "k", role: "kitchen" });
    await printTest("r1", kitchen, tableSheet(), "Örnek Restoran", layoutFor(80));
    expect(calls[0].args.data).toEqual(renderTicket(tableSheet(), layoutFor(80), kitchen, "Örnek Restoran", "kitchen", null));
    expect(play).toHaveBeenCalledTimes(1);
  });

  it("plays the MP3 that the build copies from assets/public", async () => {
    desktop();
    await printTest("r1", printer({ name: "Kasa", address: "a" }), tableSheet(), "", layoutFor(58));
    const played = play.mock.contexts[0] as HTMLAudioElement;
    expect(played.src.endsWith(`/${PRINTER_SOUND_URL}`)).toBe(true);
    const file = readFileSync(join(dirname(fileURLToPath(import.meta.url)), "../../assets/public", PRINTER_SOUND_URL));
    // An MP3 starts with an ID3 tag or a frame sync.
    expect(file.subarray(0, 3).toString("latin1") === "ID3" || (file[0] === 0xff && (file[1] & 0xe0) === 0xe0)).toBe(true);
    expect(file.length).toBeLessThan(16_000);
  });

  it("raises the print error event for the home shell", () => {
    const seen: unknown[] = [];
    const listener = (e: Event) => seen.push((e as CustomEvent).detail);
    window.addEventListener(WINDOW_EVENTS.printError, listener);
    reportPrintError(printErrorText("Fiş yazdırılamadı", new Error("")));
    reportPrintError(printErrorText("Adisyon yazdırılamadı", new Error("Kağıt bitti")));
    window.removeEventListener(WINDOW_EVENTS.printError, listener);
    expect(seen).toEqual(["Fiş yazdırılamadı: Bilinmeyen hata", "Adisyon yazdırılamadı: Kağıt bitti"]);
  });
});
