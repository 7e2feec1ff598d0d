// The shared print queue on the back end: this computer's registration, job
// submission, claims and results, and the job list of the settings screen.

import { answerJson, apiRequest, jsonBody, safeServerMessage, ServerUnreachableError } from "../core/api";
import { getDeviceId, platformKind, registrationName } from "../core/device";
import { isGatewayStatus } from "../core/online";
import { isRecord } from "../core/storage";
import { normalizePackage } from "../delivery/normalizePackage";
import { toOrderSheet, type OrderSheet } from "../delivery/orderSheet";
import type { PrinterRole } from "./printerRecords";

export type PrintEvent = "tableOrder" | "bill" | "package";
export type PrintJobStatus = "pending" | "printing" | "done" | "failed";

export const PRINT_EVENTS: readonly PrintEvent[] = ["tableOrder", "bill", "package"];

export const EVENT_LABELS: Record<PrintEvent, string> = {
  tableOrder: "Masa siparişi",
  bill: "Adisyon",
  package: "Paket servis",
};

export const STATUS_LABELS: Record<PrintJobStatus, string> = {
  pending: "Bekliyor",
  printing: "Basılıyor",
  done: "Basıldı",
  failed: "Başarısız",
};

export const SUBMIT_FAILED_TEXT = "Yazdırma isteği gönderilemedi.";
export const JOB_LIST_FAILED_TEXT = "İş listesi alınamadı.";
export const JOB_DETAIL_FAILED_TEXT = "İş içeriği alınamadı.";
export const JOB_RETRY_FAILED_TEXT = "İş yeniden denenemedi.";

export interface PrintJob {
  id: string;
  /** One of the print events; an unknown value is kept as sent. */
  event: string;
  /** "kitchen" prints the kitchen layout, anything else the receipt layout. */
  kind: string;
  deviceId: string;
  printerId: string;
  /** One of the four states; an unknown value is kept as sent. */
  status: string;
  title?: string;
  attempts: number;
  error?: string;
  createdAt: string;
  payload: unknown;
}

/** What the interface submits: the title shown in job lists and the sheet to print. */
export interface PrintJobPayload {
  title: string;
  siparis: OrderSheet;
}

export interface RegisteredPrinter {
  id: string;
  name: string;
  role: PrinterRole;
}

const text = (value: unknown): string => (typeof value === "string" ? value : typeof value === "number" ? String(value) : "");

/** A job as the back end sent it, or null when it has no id. */
export function normalizePrintJob(value: unknown): PrintJob | null {
  if (!isRecord(value)) return null;
  const id = text(value.id);
  if (id === "") return null;
  const job: PrintJob = {
    id,
    event: text(value.event),
    kind: text(value.kind),
    deviceId: text(value.deviceId),
    printerId: text(value.printerId),
    status: text(value.status),
    attempts: typeof value.attempts === "number" && Number.isFinite(value.attempts) ? value.attempts : 0,
    createdAt: text(value.createdAt),
    payload: value.payload,
  };
  if (typeof value.title === "string" && value.title !== "") job.title = value.title;
  if (typeof value.error === "string" && value.error !== "") job.error = value.error;
  return job;
}

function jobsOf(body: unknown): PrintJob[] {
  const list = isRecord(body) && Array.isArray(body.jobs) ? body.jobs : [];
  return list.map(normalizePrintJob).filter((job): job is PrintJob => job !== null);
}

const jobPath = (id: string, tail = ""): string => `/auth/business/print/jobs/${encodeURIComponent(id)}${tail}`;

/** Announces this computer and its enabled printers; any failure gives false. */
export async function registerPrintDevice(printers: RegisteredPrinter[]): Promise<boolean> {
  try {
    const body = {
      deviceId: getDeviceId(),
      name: await registrationName(),
      printers: printers.map(({ id, name, role }) => ({ id, name, role })),
      platform: platformKind(),
    };
    const answer = await apiRequest("/auth/business/print/device", { method: "PUT", ...jsonBody(body) });
    return answer.ok;
  } catch {
    return false;
  }
}

/**
 * Hands a sheet to the queue. Throws the network failure of the API client
 * when no answer came, ServerUnreachableError on 502/503/504 and
 * "Yazdırma isteği gönderilemedi." on any other refusal.
 */
export async function submitPrintJob(event: PrintEvent, eventKey: string, payload: PrintJobPayload): Promise<{ targets: number }> {
  const answer = await apiRequest("/auth/business/print/jobs", { method: "POST", ...jsonBody({ event, eventKey, payload }) });
  if (isGatewayStatus(answer.status)) throw new ServerUnreachableError();
  if (!answer.ok) throw new Error(SUBMIT_FAILED_TEXT);
  const body = answerJson(answer);
  const targets = isRecord(body) && typeof body.targets === "number" && Number.isFinite(body.targets) ? body.targets : 0;
  return { targets };
}

/** The jobs the back end hands this computer now; throws on any failure. */
export async function claimPrintJobs(): Promise<PrintJob[]> {
  const answer = await apiRequest("/auth/business/print/jobs/claim", { method: "POST", ...jsonBody({ deviceId: getDeviceId() }) });
  if (!answer.ok) throw new Error(`claim ${answer.status}`);
  return jobsOf(answerJson(answer));
}

/** Reports how a claimed job went. The answer is not examined; only a request that got no answer throws. */
export async function reportPrintJobResult(id: string, ok: boolean, error?: string): Promise<void> {
  const body: { ok: boolean; error?: string } = { ok };
  if (error !== undefined) body.error = error;
  await apiRequest(jobPath(id, "/result"), { method: "POST", ...jsonBody(body) });
}

async function readOrFail(path: string, fallback: string, method = "GET"): Promise<unknown> {
  let answer;
  try {
    answer = await apiRequest(path, { method });
  } catch {
    throw new Error(fallback);
  }
  if (!answer.ok) throw new Error(safeServerMessage(answer) ?? fallback);
  return answerJson(answer);
}

/** Recent jobs of the restaurant in the order received; throws "İş listesi alınamadı." or the server's text. */
export async function listPrintJobs(): Promise<PrintJob[]> {
  return jobsOf(await readOrFail("/auth/business/print/jobs", JOB_LIST_FAILED_TEXT));
}

/** One job with its payload; throws "İş içeriği alınamadı." or the server's text. */
export async function getPrintJob(id: string): Promise<PrintJob> {
  const job = normalizePrintJob(await readOrFail(jobPath(id), JOB_DETAIL_FAILED_TEXT));
  if (job === null) throw new Error(JOB_DETAIL_FAILED_TEXT);
  return job;
}

/** Puts a failed job back in the queue; throws "İş yeniden denenemedi." or the server's text. */
export async function retryPrintJob(id: string): Promise<void> {
  await readOrFail(jobPath(id, "/retry"), JOB_RETRY_FAILED_TEXT, "POST");
}

const INVOICE_LINK = /^https?:\/\/\S{1,500}$/;

/** The sheet a job prints: a delivery order or a ready sheet, with the invoice link when it is usable. */
export function jobSheetFromPayload(payload: unknown): OrderSheet | null {
  if (!isRecord(payload)) return null;
  const invoiceUrl = typeof payload.invoiceUrl === "string" && INVOICE_LINK.test(payload.invoiceUrl) ? payload.invoiceUrl : undefined;
  if (payload.order !== undefined) {
    const order = normalizePackage(payload.order);
    if (order === null) return null;
    const sheet = toOrderSheet(order);
    if (invoiceUrl !== undefined) sheet.faturaUrl = invoiceUrl;
    return sheet;
  }
  const siparis = payload.siparis;
  if (!isRecord(siparis) || !Array.isArray(siparis.urunler) || typeof siparis.siparisNo !== "string") return null;
  const sheet = { ...siparis } as unknown as OrderSheet;
  if (invoiceUrl !== undefined) sheet.faturaUrl = invoiceUrl;
  return sheet;
}

/** The Turkish label of a status or event, the raw value when unknown. */
export function statusLabel(status: string): string {
  return STATUS_LABELS[status as PrintJobStatus] ?? status;
}

export function eventLabel(event: string): string {
  return EVENT_LABELS[event as PrintEvent] ?? event;
}
