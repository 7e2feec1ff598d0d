// Sending a table's kitchen ticket through the shared print queue, with the
// local print as the fallback. Every ticket is written down with its event key
// before it is submitted, so that one which could not reach the server (or
// whose page went away mid-request) is submitted again when the connection
// returns; the server recognises a repeat by its key.

import { isNetworkFailure } from "../../core/api";
import type { ShellTask } from "../../core/backgroundTasks";
import { OnlineMonitor } from "../../core/online";
import { isRecord, readJson, restaurantKey, RESTAURANT_KEYS, writeJson } from "../../core/storage";
import type { OrderSheet } from "../../delivery/orderSheet";
import { printErrorText, printSheet, reportPrintError } from "../../printing/print";
import { jobSheetFromPayload, submitPrintJob } from "../../printing/printJobs";

export const KITCHEN_NOT_SENT_TEXT = "Mutfak fişi gönderilemedi.";
export const KITCHEN_NOT_PRINTED_PREFIX = "Mutfak fişi yazdırılamadı";

export interface KitchenJob {
  eventKey: string;
  title: string;
  sheet: OrderSheet;
}

// A long offline spell must not grow the stored list without end.
const MAX_KEPT = 200;

function keyOf(restaurantId: string): string {
  return restaurantKey(RESTAURANT_KEYS.kitchenTickets, restaurantId);
}

function normaliseJob(raw: unknown): KitchenJob | null {
  if (!isRecord(raw) || typeof raw.eventKey !== "string" || raw.eventKey === "" || typeof raw.title !== "string") return null;
  const sheet = jobSheetFromPayload({ siparis: raw.sheet });
  return sheet ? { eventKey: raw.eventKey, title: raw.title, sheet } : null;
}

/** Kitchen tickets of the restaurant that still wait for the server. */
export function keptKitchenJobs(restaurantId: string): KitchenJob[] {
  const raw = readJson(keyOf(restaurantId));
  if (!Array.isArray(raw)) return [];
  return raw.map(normaliseJob).filter((job): job is KitchenJob => job !== null);
}

function keep(restaurantId: string, job: KitchenJob): void {
  const jobs = keptKitchenJobs(restaurantId).filter((j) => j.eventKey !== job.eventKey);
  jobs.push(job);
  writeJson(keyOf(restaurantId), jobs.slice(-MAX_KEPT));
}

function forget(restaurantId: string, eventKey: string): void {
  writeJson(
    keyOf(restaurantId),
    keptKitchenJobs(restaurantId).filter((j) => j.eventKey !== eventKey),
  );
}

function printHere(restaurantId: string, sheet: OrderSheet): Promise<void> {
  return printSheet(restaurantId, sheet, "", { kitchen: true, source: "table" });
}

// Submissions of this page that have not answered yet: a resend never doubles them.
const inFlight = new Set<string>();

type Outcome = "done" | "offline";

async function submit(restaurantId: string, job: KitchenJob): Promise<Outcome> {
  try {
    const { targets } = await submitPrintJob("tableOrder", job.eventKey, { title: job.title, siparis: job.sheet });
    forget(restaurantId, job.eventKey);
    // Routed to no printer (a restaurant without routing yet): the kitchen must still get it.
    if (targets === 0) {
      try {
        await printHere(restaurantId, job.sheet);
      } catch {
        reportPrintError(KITCHEN_NOT_SENT_TEXT);
      }
    }
    return "done";
  } catch (error) {
    if (isNetworkFailure(error)) return "offline";
    forget(restaurantId, job.eventKey);
    reportPrintError(KITCHEN_NOT_SENT_TEXT);
    return "done";
  }
}

/**
 * Submits a new kitchen ticket. Without the server it is printed on this
 * computer; when that fails too it stays kept for the next connection.
 */
export async function sendKitchenTicket(restaurantId: string, job: KitchenJob): Promise<void> {
  keep(restaurantId, job);
  inFlight.add(job.eventKey);
  try {
    if ((await submit(restaurantId, job)) === "done") return;
    try {
      await printHere(restaurantId, job.sheet);
      forget(restaurantId, job.eventKey);
    } catch (error) {
      reportPrintError(printErrorText(KITCHEN_NOT_PRINTED_PREFIX, error));
    }
  } finally {
    inFlight.delete(job.eventKey);
  }
}

/** Submits the kept tickets again, oldest first; stops at the first that finds no server. */
export async function resendKitchenTickets(restaurantId: string, stopped: () => boolean = () => false): Promise<void> {
  for (const job of keptKitchenJobs(restaurantId)) {
    if (stopped()) return;
    if (inFlight.has(job.eventKey)) continue;
    inFlight.add(job.eventKey);
    try {
      if ((await submit(restaurantId, job)) === "offline") return;
    } finally {
      inFlight.delete(job.eventKey);
    }
  }
}

/** While a restaurant is selected: resend at start (a page that went away) and whenever the connection returns. */
export function startKitchenResend(restaurantId: string): () => void {
  if (!restaurantId) return () => undefined;
  let running = false;
  let stopped = false;
  const run = () => {
    if (running || stopped || keptKitchenJobs(restaurantId).length === 0) return;
    running = true;
    void resendKitchenTickets(restaurantId, () => stopped).finally(() => (running = false));
  };
  run();
  const unsubscribe = OnlineMonitor.subscribe((online) => {
    if (online) run();
  });
  return () => {
    stopped = true;
    unsubscribe();
  };
}

export const kitchenResendTask: ShellTask = {
  shells: ["main", "waiter"],
  start: (context) => startKitchenResend(context.scope.restaurantId),
};
