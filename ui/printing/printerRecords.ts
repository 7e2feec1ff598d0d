// The printers of this computer and the receipt look, with their defaults and
// the rules applied when they are read back from storage.

import { newId } from "../core/device";

export type PrinterConnection = "windows" | "network" | "usb" | "bluetooth";
export type PrinterRole = "receipt" | "kitchen";
export type PaperWidth = 58 | 80;
export type FontSize = "small" | "normal" | "large";

export interface PrinterRecord {
  id: string;
  name: string;
  connection: PrinterConnection;
  address: string;
  port: number;
  role: PrinterRole;
  copies: number;
  autoCut: boolean;
  openDrawer: boolean;
  enabled: boolean;
}

export interface ReceiptLayout {
  paperWidth: PaperWidth;
  logo: string | null;
  showLogo: boolean;
  fontSize: FontSize;
  headerNote: string;
  footerNote: string;
  showPlatform: boolean;
  showPhone: boolean;
  showAddress: boolean;
  showNote: boolean;
  showPayment: boolean;
  showPromo: boolean;
}

export const DEFAULT_FOOTER_NOTE = "Afiyet olsun, bizi tercih ettiğiniz için teşekkürler.";
export const LOGO_PREFIX = "data:image/png;base64,";
export const MAX_LOGO_LENGTH = 600_000;

export const DEFAULT_RECEIPT_LAYOUT: Readonly<ReceiptLayout> = Object.freeze({
  paperWidth: 80,
  logo: null,
  showLogo: true,
  fontSize: "normal",
  headerNote: "",
  footerNote: DEFAULT_FOOTER_NOTE,
  showPlatform: true,
  showPhone: true,
  showAddress: true,
  showNote: true,
  showPayment: true,
  showPromo: true,
});

const CONNECTIONS: readonly PrinterConnection[] = ["windows", "network", "usb", "bluetooth"];

export function newPrinterRecord(): PrinterRecord {
  return {
    id: newId(),
    name: "",
    connection: "windows",
    address: "",
    port: 9100,
    role: "receipt",
    copies: 1,
    autoCut: true,
    openDrawer: false,
    enabled: true,
  };
}

const cut = (text: string, n: number): string => Array.from(text).slice(0, n).join("");
const isObject = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);
const wholeIn = (v: unknown, min: number, max: number): v is number =>
  typeof v === "number" && Number.isInteger(v) && v >= min && v <= max;
const flag = (v: unknown, fallback: boolean): boolean => (typeof v === "boolean" ? v : fallback);

/** A stored printer, or null when it has no usable id or name. */
export function normalizePrinterRecord(value: unknown): PrinterRecord | null {
  if (!isObject(value)) return null;
  if (typeof value.id !== "string" || value.id === "" || typeof value.name !== "string") return null;
  return {
    id: value.id,
    name: cut(value.name, 60),
    connection: CONNECTIONS.includes(value.connection as PrinterConnection) ? (value.connection as PrinterConnection) : "windows",
    address: typeof value.address === "string" ? cut(value.address, 120) : "",
    port: wholeIn(value.port, 1, 65535) ? value.port : 9100,
    role: value.role === "kitchen" ? "kitchen" : "receipt",
    copies: wholeIn(value.copies, 1, 5) ? value.copies : 1,
    autoCut: flag(value.autoCut, true),
    openDrawer: flag(value.openDrawer, false),
    enabled: flag(value.enabled, true),
  };
}

export function normalizeReceiptLayout(value: unknown): ReceiptLayout {
  const v = isObject(value) ? value : {};
  const d = DEFAULT_RECEIPT_LAYOUT;
  const logo =
    typeof v.logo === "string" && v.logo.startsWith(LOGO_PREFIX) && v.logo.length < MAX_LOGO_LENGTH ? v.logo : null;
  return {
    paperWidth: v.paperWidth === 58 ? 58 : 80,
    logo,
    showLogo: flag(v.showLogo, d.showLogo),
    fontSize: v.fontSize === "small" || v.fontSize === "large" ? v.fontSize : "normal",
    headerNote: typeof v.headerNote === "string" ? cut(v.headerNote, 80) : d.headerNote,
    footerNote: typeof v.footerNote === "string" ? cut(v.footerNote, 120) : d.footerNote,
    showPlatform: flag(v.showPlatform, d.showPlatform),
    showPhone: flag(v.showPhone, d.showPhone),
    showAddress: flag(v.showAddress, d.showAddress),
    showNote: flag(v.showNote, d.showNote),
    showPayment: flag(v.showPayment, d.showPayment),
    showPromo: flag(v.showPromo, d.showPromo),
  };
}

export interface PrinterSettings {
  printers: PrinterRecord[];
  layout: ReceiptLayout;
  auto: { newPackage: boolean; quickSale: boolean };
  sound: boolean;
  soundSources: { table: boolean; quick: boolean; package: boolean };
}

export function normalizePrinterSettings(value: unknown): PrinterSettings {
  const v = isObject(value) ? value : {};
  const printers = Array.isArray(v.printers)
    ? v.printers.map(normalizePrinterRecord).filter((p): p is PrinterRecord => p !== null)
    : [];
  const auto = isObject(v.auto) ? v.auto : {};
  const sources = isObject(v.soundSources) ? v.soundSources : {};
  return {
    printers,
    layout: normalizeReceiptLayout(v.layout),
    auto: { newPackage: auto.newPackage === true, quickSale: auto.quickSale === true },
    sound: flag(v.sound, true),
    soundSources: { table: flag(sources.table, true), quick: flag(sources.quick, true), package: flag(sources.package, true) },
  };
}

/** Columns of one line: font B ("small") fits more characters than font A. */
export function lineWidth(paperWidth: PaperWidth, fontSize: FontSize): number {
  if (paperWidth === 58) return fontSize === "small" ? 42 : 32;
  return fontSize === "small" ? 64 : 48;
}
