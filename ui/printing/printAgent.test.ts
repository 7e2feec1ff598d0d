import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { normalizePrinterSettings, type PrinterRecord } from "./printerRecords";
import { PAYLOAD_UNREADABLE_TEXT, PRINTER_MISSING_TEXT, startPrintAgent, type PrintAgent, type PrintAgentDeps } from "./printAgent";
import type { PrintJob } from "./printJobs";
import { tableSheet } from "./testSheets";

const printer = (over: Partial<PrinterRecord> = {}) => ({ id: "p1", name: "Kasa", connection: "network", address: "127.0.0.1", port: 9100, role: "receipt", ...over });

const job = (over: Partial<PrintJob> = {}): PrintJob => ({
  id: "j1",
  event: "tableOrder",
  kind: "receipt",
  deviceId: "d1",
  printerId: "p1",
  status: "printing",
  attempts: 1,
  createdAt: "2025-03-14T16:05:00Z",
  payload: { title: "Masa 3 · yeni sipariş", siparis: tableSheet() },
  ...over,
});

function fakeDeps(printers: unknown[] = [printer()]) {
  const reports: Array<[string, boolean, string | undefined]> = [];
  const printed: Array<{ printer: string; role: string; title: string; number: string }> = [];
  const sounds: string[] = [];
  let notice: () => void = () => {};
  const deps = {
    readSettings: vi.fn(() => normalizePrinterSettings({ printers })),
    register: vi.fn(async () => true),
    claim: vi.fn(async (): Promise<PrintJob[]> => []),
    report: vi.fn(async (id: string, ok: boolean, error?: string) => {
      reports.push([id, ok, error]);
    }),
    print: vi.fn(async (p: PrinterRecord, sheet, title: string, _layout, role) => {
      printed.push({ printer: p.id, role, title, number: sheet.siparisNo });
    }),
    sound: vi.fn((_id: string, source: string) => {
      sounds.push(source);
    }),
    onPrintNotice: vi.fn((_id: string, handler: () => void) => {
      notice = handler;
      return () => {};
    }),
  } satisfies PrintAgentDeps;
  return { deps, reports, printed, sounds, notice: () => notice() };
}

let agent: PrintAgent | null = null;
const start = (deps: PrintAgentDeps, name = "Deniz Lokantası") => {
  agent = startPrintAgent("r1", () => name, deps);
  return agent;
};

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  agent?.stop();
  agent = null;
  vi.useRealTimers();
});

describe("print agent claim pass", () => {
  it("prints claimed jobs in order, reports each, and takes the layout from the job's kind", async () => {
    const f = fakeDeps([printer(), printer({ id: "p2", name: "Mutfak", role: "kitchen" })]);
    f.deps.claim.mockResolvedValueOnce([
      job({ id: "a", kind: "kitchen" }),
      job({ id: "b", printerId: "p2", kind: "receipt", event: "bill" }),
      job({ id: "c", event: "package", payload: { order: { foo: 1 } } }),
      job({ id: "d", printerId: "gone" }),
    ]);
    const a = start(f.deps);
    await a.drain();
    // A kitchen job prints the kitchen layout even on a receipt printer, and the other way round.
    expect(f.printed).toEqual([
      { printer: "p1", role: "kitchen", title: "Deniz Lokantası", number: "Bahçe / Masa 3" },
      { printer: "p2", role: "receipt", title: "Deniz Lokantası", number: "Bahçe / Masa 3" },
    ]);
    expect(f.reports).toEqual([
      ["a", true, undefined],
      ["b", true, undefined],
      ["c", false, PAYLOAD_UNREADABLE_TEXT],
      ["d", false, PRINTER_MISSING_TEXT],
    ]);
    expect(f.sounds).toEqual(["table", "table"]);
  });

  it("reports a disabled printer as missing and a print failure with its message or the fallback", async () => {
    const f = fakeDeps([printer(), printer({ id: "off", enabled: false })]);
    f.deps.claim.mockResolvedValueOnce([job({ id: "x", printerId: "off" }), job({ id: "y" }), job({ id: "z" })]);
    f.deps.print.mockRejectedValueOnce(new Error("Yazıcıya ulaşılamadı: 127.0.0.1:9100")).mockRejectedValueOnce(new Error(" "));
    await start(f.deps).drain();
    expect(f.reports).toEqual([
      ["x", false, PRINTER_MISSING_TEXT],
      ["y", false, "Yazıcıya ulaşılamadı: 127.0.0.1:9100"],
      ["z", false, "Yazdırılamadı."],
    ]);
    expect(f.sounds).toEqual([]);
  });

  it("registers an empty list and never claims without an enabled printer", async () => {
    const f = fakeDeps([printer({ enabled: false })]);
    const a = start(f.deps);
    await a.drain();
    await vi.advanceTimersByTimeAsync(30_000);
    expect(f.deps.register).toHaveBeenCalledWith([]);
    expect(f.deps.claim).not.toHaveBeenCalled();
  });

  it("runs exactly one more pass when the timer and a notice fire during a pass", async () => {
    const f = fakeDeps();
    let release!: () => void;
    f.deps.claim.mockImplementationOnce(
      () =>
        new Promise<PrintJob[]>((resolve) => {
          release = () => resolve([job({ id: "1" }), job({ id: "2" }), job({ id: "3" })]);
        }),
    );
    const a = start(f.deps);
    await vi.advanceTimersByTimeAsync(0);
    expect(f.deps.claim).toHaveBeenCalledTimes(1);
    f.notice();
    await vi.advanceTimersByTimeAsync(5_000);
    window.dispatchEvent(new Event("focus"));
    expect(f.deps.claim).toHaveBeenCalledTimes(1);
    release();
    await a.drain();
    expect(f.reports.map((r) => r[0])).toEqual(["1", "2", "3"]);
    expect(f.deps.claim).toHaveBeenCalledTimes(2);
  });

  it("keeps draining after a pass throws and ends a pass at a failed result report", async () => {
    const f = fakeDeps();
    f.deps.claim.mockRejectedValueOnce(new Error("claim 500"));
    const a = start(f.deps);
    await vi.advanceTimersByTimeAsync(0);
    expect(f.deps.claim).toHaveBeenCalledTimes(1);
    f.deps.readSettings.mockImplementationOnce(() => {
      throw new Error("boom");
    });
    await a.drain();
    await a.drain();
    expect(f.deps.claim).toHaveBeenCalledTimes(2);
    f.deps.claim.mockResolvedValueOnce([job({ id: "1" }), job({ id: "2" })]);
    f.deps.report.mockRejectedValueOnce(new TypeError("Failed to fetch"));
    await a.drain();
    expect(f.deps.print).toHaveBeenCalledTimes(1);
    await a.drain();
    expect(f.deps.claim).toHaveBeenCalledTimes(4);
  });

  it("announces at start, every 30 seconds and on a settings change, and stops with the shell", async () => {
    const f = fakeDeps([printer(), printer({ id: "p2", name: "Mutfak", role: "kitchen" })]);
    const a = start(f.deps);
    await vi.advanceTimersByTimeAsync(0);
    expect(f.deps.register).toHaveBeenLastCalledWith([
      { id: "p1", name: "Kasa", role: "receipt" },
      { id: "p2", name: "Mutfak", role: "kitchen" },
    ]);
    window.dispatchEvent(new Event("velmor-settings-changed"));
    await vi.advanceTimersByTimeAsync(30_000);
    expect(f.deps.register).toHaveBeenCalledTimes(3);
    a.stop();
    await vi.advanceTimersByTimeAsync(60_000);
    window.dispatchEvent(new Event("focus"));
    expect(f.deps.register).toHaveBeenCalledTimes(3);
  });
});
