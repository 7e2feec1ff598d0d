// The print agent of this computer: announces its printers to the back end,
// claims the jobs routed to them, prints them one after the other and reports
// how each went.

import type { ShellTask } from "../core/backgroundTasks";
import { subscribeRealtime } from "../core/realtime";
import { WINDOW_EVENTS } from "../core/storage";
import type { OrderSheet } from "../delivery/orderSheet";
import { PRINT_FAILED_TEXT, printOnPrinter } from "./print";
import type { PrinterRecord, PrinterRole, PrinterSettings, ReceiptLayout } from "./printerRecords";
import { readPrinterSettings } from "./printerSettings";
import { claimPrintJobs, jobSheetFromPayload, registerPrintDevice, reportPrintJobResult, type PrintJob, type RegisteredPrinter } from "./printJobs";
import { playPrintSound, type PrintSource } from "./printSound";

export const ANNOUNCE_EVERY_MS = 30_000;
export const DRAIN_EVERY_MS = 5_000;

export const PRINTER_MISSING_TEXT = "Yazıcı bu bilgisayarda tanımlı veya aktif değil.";
export const PAYLOAD_UNREADABLE_TEXT = "Yazdırma içeriği okunamadı.";

export interface PrintAgentDeps {
  readSettings(restaurantId: string): PrinterSettings;
  register(printers: RegisteredPrinter[]): Promise<boolean>;
  claim(): Promise<PrintJob[]>;
  report(id: string, ok: boolean, error?: string): Promise<void>;
  print(printer: PrinterRecord, sheet: OrderSheet, title: string, layout: ReceiptLayout, role: PrinterRole): Promise<void>;
  sound(restaurantId: string, source: PrintSource): void;
  /** Calls the handler on each "print" notice; returns the unsubscribe. */
  onPrintNotice(restaurantId: string, handler: () => void): () => void;
}

const defaultDeps: PrintAgentDeps = {
  readSettings: readPrinterSettings,
  register: registerPrintDevice,
  claim: claimPrintJobs,
  report: reportPrintJobResult,
  print: printOnPrinter,
  sound: playPrintSound,
  onPrintNotice: (restaurantId, handler) => {
    const subscription = subscribeRealtime(restaurantId, "print", false, handler);
    return () => subscription.end();
  },
};

export interface PrintAgent {
  /** Runs one claim pass now, or marks one more when a pass is running. Resolves when the passes end. */
  drain(): Promise<void>;
  announce(): Promise<void>;
  stop(): void;
}

function failureText(error: unknown): string {
  const message = error instanceof Error ? error.message : typeof error === "string" ? error : "";
  return message.trim() !== "" ? message : PRINT_FAILED_TEXT;
}

/**
 * Runs `work` now, or, when a run is going on, marks that one more run is
 * wanted right after it; any number of calls meanwhile give one more run.
 * A failing run only ends itself.
 */
function coalesced(work: () => Promise<void>, stopped: () => boolean): () => Promise<void> {
  let running: Promise<void> | null = null;
  let oneMore = false;
  const loop = async () => {
    try {
      do {
        oneMore = false;
        try {
          await work();
        } catch {
          /* ends this run only */
        }
      } while (oneMore && !stopped());
    } finally {
      // Cleared whatever happened, or this computer would never print again.
      running = null;
    }
  };
  return () => {
    if (stopped()) return Promise.resolve();
    if (running) {
      oneMore = true;
      return running;
    }
    running = loop();
    return running;
  };
}

/**
 * Starts the agent for one restaurant. `restaurantName` is asked at every
 * print, so a renamed restaurant prints with its new name.
 */
export function startPrintAgent(restaurantId: string, restaurantName: () => string, deps: PrintAgentDeps = defaultDeps): PrintAgent {
  let stopped = false;

  const enabledPrinters = (settings: PrinterSettings) => settings.printers.filter((p) => p.enabled);

  const announce = coalesced(async () => {
    const printers = enabledPrinters(deps.readSettings(restaurantId)).map(({ id, name, role }) => ({ id, name, role }));
    await deps.register(printers);
  }, () => stopped);

  const printJob = async (job: PrintJob, printers: PrinterRecord[], layout: ReceiptLayout) => {
    const printer = printers.find((p) => p.id === job.printerId);
    if (!printer) return deps.report(job.id, false, PRINTER_MISSING_TEXT);
    const sheet = jobSheetFromPayload(job.payload);
    if (!sheet) return deps.report(job.id, false, PAYLOAD_UNREADABLE_TEXT);
    try {
      await deps.print(printer, sheet, restaurantName(), layout, job.kind === "kitchen" ? "kitchen" : "receipt");
    } catch (error) {
      return deps.report(job.id, false, failureText(error));
    }
    await deps.report(job.id, true);
    deps.sound(restaurantId, job.event === "package" ? "package" : "table");
  };

  // A failing claim or report ends the pass; unhandled jobs stay with the back end.
  const pass = async () => {
    const settings = deps.readSettings(restaurantId);
    const printers = enabledPrinters(settings);
    if (printers.length === 0) return;
    const jobs = await deps.claim();
    for (const job of jobs) await printJob(job, printers, settings.layout);
  };

  const drain = coalesced(pass, () => stopped);

  const both = () => {
    void announce();
    void drain();
  };

  const announceTimer = setInterval(() => void announce(), ANNOUNCE_EVERY_MS);
  const drainTimer = setInterval(() => void drain(), DRAIN_EVERY_MS);
  window.addEventListener("focus", both);
  window.addEventListener(WINDOW_EVENTS.settingsChanged, both);
  const unsubscribe = deps.onPrintNotice(restaurantId, () => void drain());
  both();

  return {
    drain,
    announce,
    stop() {
      if (stopped) return;
      stopped = true;
      clearInterval(announceTimer);
      clearInterval(drainTimer);
      window.removeEventListener("focus", both);
      window.removeEventListener(WINDOW_EVENTS.settingsChanged, both);
      unsubscribe();
    },
  };
}

/** The agent as background work of the main shell for the selected restaurant. */
export const printAgentShellTask: ShellTask = {
  shells: ["main"],
  start: (context) => {
    const agent = startPrintAgent(context.scope.restaurantId, () => context.restaurant.name);
    return agent.stop;
  },
};
