// Which (computer, printer) pairs print each event, as the back end keeps it,
// the computers that announced their printers, and the guarded routing save.

import { answerJson, apiRequest, jsonBody, safeServerMessage } from "../core/api";
import { isRecord } from "../core/storage";
import type { PrinterRole } from "./printerRecords";
import type { PrintEvent } from "./printJobs";

export interface RouteTarget {
  deviceId: string;
  printerId: string;
}

export type Routing = Record<PrintEvent, RouteTarget[]>;

export interface PrintDevicePrinter {
  id: string;
  name: string;
  role: PrinterRole;
}

export interface PrintDevice {
  deviceId: string;
  name: string;
  online: boolean;
  printers: PrintDevicePrinter[];
}

export interface RoutingState {
  revision: number;
  routing: Routing;
}

/** What one press on a toggle meant: add the pair to the event or take it out. */
export interface RoutingChange {
  event: PrintEvent;
  target: RouteTarget;
  add: boolean;
}

export const DEVICES_FAILED_TEXT = "Cihaz listesi alınamadı.";
export const ROUTING_READ_FAILED_TEXT = "Yönlendirme alınamadı.";
export const ROUTING_SAVE_FAILED_TEXT = "Yönlendirme kaydedilemedi.";
export const ROUTING_CONFLICT_TEXT = "Yönlendirme kaydedilemedi, tekrar deneyin.";
export const RENAME_FAILED_TEXT = "Ad kaydedilemedi.";
export const UNKNOWN_PRINTER_TEXT = "Bilinmeyen yazıcı";

export const SAVE_ATTEMPTS = 3;

const text = (value: unknown): string => (typeof value === "string" ? value : typeof value === "number" ? String(value) : "");

function normalizeTargets(value: unknown): RouteTarget[] {
  if (!Array.isArray(value)) return [];
  const out: RouteTarget[] = [];
  for (const item of value) {
    if (!isRecord(item)) continue;
    const deviceId = text(item.deviceId);
    const printerId = text(item.printerId);
    if (deviceId !== "" && printerId !== "") out.push({ deviceId, printerId });
  }
  return out;
}

/** A routing object; missing or damaged events read as empty lists. */
export function normalizeRouting(value: unknown): Routing {
  const v = isRecord(value) ? value : {};
  return { tableOrder: normalizeTargets(v.tableOrder), bill: normalizeTargets(v.bill), package: normalizeTargets(v.package) };
}

function normalizeState(value: unknown): RoutingState {
  const v = isRecord(value) ? value : {};
  return { revision: typeof v.revision === "number" && Number.isFinite(v.revision) ? v.revision : 0, routing: normalizeRouting(v.routing) };
}

export function normalizeDevices(value: unknown): PrintDevice[] {
  const list = isRecord(value) && Array.isArray(value.devices) ? value.devices : [];
  const out: PrintDevice[] = [];
  for (const item of list) {
    if (!isRecord(item) || text(item.deviceId) === "") continue;
    const printers = Array.isArray(item.printers)
      ? item.printers
          .filter(isRecord)
          .filter((p) => text(p.id) !== "")
          .map((p) => ({ id: text(p.id), name: text(p.name), role: (p.role === "kitchen" ? "kitchen" : "receipt") as PrinterRole }))
      : [];
    out.push({ deviceId: text(item.deviceId), name: text(item.name), online: item.online === true, printers });
  }
  return out;
}

const sameTarget = (a: RouteTarget, b: RouteTarget) => a.deviceId === b.deviceId && a.printerId === b.printerId;

export function hasTarget(routing: Routing, event: PrintEvent, target: RouteTarget): boolean {
  return routing[event].some((t) => sameTarget(t, target));
}

/** The change a press on a pair means against the routing shown. */
export function toggleChange(routing: Routing, event: PrintEvent, target: RouteTarget): RoutingChange {
  return { event, target, add: !hasTarget(routing, event, target) };
}

/**
 * Applies a change: adding a pair already there or removing one already gone
 * leaves the routing as it is (a colleague may have made the same change).
 */
export function applyChange(routing: Routing, change: RoutingChange): Routing {
  const rest = routing[change.event].filter((t) => !sameTarget(t, change.target));
  return { ...routing, [change.event]: change.add ? [...rest, change.target] : rest };
}

/** "{computer} · {printer}" from the device list; "Bilinmeyen yazıcı" for what is not there. */
export function targetLabel(devices: PrintDevice[], target: RouteTarget): string {
  const device = devices.find((d) => d.deviceId === target.deviceId);
  if (!device) return UNKNOWN_PRINTER_TEXT;
  const printer = device.printers.find((p) => p.id === target.printerId);
  return `${device.name} · ${printer ? printer.name : UNKNOWN_PRINTER_TEXT}`;
}

async function readOrFail(path: string, fallback: string): Promise<unknown> {
  let answer;
  try {
    answer = await apiRequest(path);
  } catch {
    throw new Error(fallback);
  }
  if (!answer.ok) throw new Error(safeServerMessage(answer) ?? fallback);
  return answerJson(answer);
}

export async function listPrintDevices(): Promise<PrintDevice[]> {
  return normalizeDevices(await readOrFail("/auth/business/print/devices", DEVICES_FAILED_TEXT));
}

export async function readPrintRouting(): Promise<RoutingState> {
  return normalizeState(await readOrFail("/auth/business/print/routing", ROUTING_READ_FAILED_TEXT));
}

export type RoutingPut = { kind: "saved"; state: RoutingState } | { kind: "conflict"; state: RoutingState } | { kind: "failed" };

export async function putPrintRouting(revision: number, routing: Routing): Promise<RoutingPut> {
  let answer;
  try {
    answer = await apiRequest("/auth/business/print/routing", { method: "PUT", ...jsonBody({ revision, routing }) });
  } catch {
    return { kind: "failed" };
  }
  const body = answerJson(answer);
  if (answer.status === 409 && isRecord(body) && isRecord(body.conflict)) return { kind: "conflict", state: normalizeState(body.conflict) };
  if (!answer.ok) return { kind: "failed" };
  return { kind: "saved", state: normalizeState(body) };
}

export type RoutingSaveResult = { ok: true; state: RoutingState } | { ok: false; message: string; state: RoutingState };

/**
 * Saves one press. On a conflict the same change is applied to the server's
 * routing (shown at once through `show`) and saved again, up to three attempts.
 * The failed result carries the routing last shown with the revision last known.
 */
export async function saveRoutingChange(
  base: RoutingState,
  change: RoutingChange,
  show: (state: RoutingState) => void,
  put: typeof putPrintRouting = putPrintRouting,
): Promise<RoutingSaveResult> {
  let state: RoutingState = { revision: base.revision, routing: applyChange(base.routing, change) };
  show(state);
  for (let attempt = 1; attempt <= SAVE_ATTEMPTS; attempt++) {
    const answer = await put(state.revision, state.routing);
    if (answer.kind === "saved") return { ok: true, state: answer.state };
    if (answer.kind === "failed") return { ok: false, message: ROUTING_SAVE_FAILED_TEXT, state };
    state = { revision: answer.state.revision, routing: applyChange(answer.state.routing, change) };
    show(state);
  }
  return { ok: false, message: ROUTING_CONFLICT_TEXT, state };
}

/** Names this computer on the back end; throws "Ad kaydedilemedi." or the server's text. */
export async function renameDevice(deviceId: string, name: string): Promise<void> {
  let answer;
  try {
    answer = await apiRequest(`/auth/business/devices/${encodeURIComponent(deviceId)}/name`, { method: "PATCH", ...jsonBody({ name }) });
  } catch {
    throw new Error(RENAME_FAILED_TEXT);
  }
  if (!answer.ok) throw new Error(safeServerMessage(answer) ?? RENAME_FAILED_TEXT);
}
