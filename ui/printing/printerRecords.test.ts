import { describe, expect, it } from "vitest";
import { DEFAULT_RECEIPT_LAYOUT, LOGO_PREFIX, normalizePrinterRecord, normalizePrinterSettings, normalizeReceiptLayout } from "./printerRecords";
import { readPrinterSettings } from "./printerSettings";

describe("printer records", () => {
  it("repairs invalid fields and drops records without id or name", () => {
    expect(normalizePrinterRecord({ id: "p", name: "Kasa", port: 0, copies: 9, connection: "serial", role: "x", autoCut: "yes", openDrawer: 1, enabled: null, address: 5 })).toEqual({
      id: "p", name: "Kasa", connection: "windows", address: "", port: 9100, role: "receipt", copies: 1, autoCut: true, openDrawer: false, enabled: true,
    });
    expect(normalizePrinterRecord({ name: "Kasa" })).toBeNull();
    expect(normalizePrinterRecord({ id: "p" })).toBeNull();
    expect(normalizePrinterRecord({ id: "p", name: "x".repeat(70), port: 65535, copies: 5, connection: "network" })).toMatchObject({ port: 65535, copies: 5, connection: "network" });
    expect(normalizePrinterRecord({ id: "p", name: "x".repeat(70) })!.name).toHaveLength(60);
  });

  it("reads the layout with its defaults", () => {
    expect(normalizeReceiptLayout(undefined)).toEqual(DEFAULT_RECEIPT_LAYOUT);
    const layout = normalizeReceiptLayout({
      paperWidth: 57, logo: "data:image/jpeg;base64,AA", fontSize: "huge", headerNote: "h".repeat(90), footerNote: 3, showPromo: false,
    });
    expect(layout).toMatchObject({ paperWidth: 80, logo: null, fontSize: "normal", footerNote: DEFAULT_RECEIPT_LAYOUT.footerNote, showPromo: false });
    expect(layout.headerNote).toHaveLength(80);
    expect(normalizeReceiptLayout({ paperWidth: 58, logo: `${LOGO_PREFIX}AA`, fontSize: "small" })).toMatchObject({ paperWidth: 58, logo: `${LOGO_PREFIX}AA`, fontSize: "small" });
    expect(normalizeReceiptLayout({ logo: LOGO_PREFIX + "A".repeat(600_000) }).logo).toBeNull();
  });

  it("reads damaged settings as defaults", () => {
    expect(normalizePrinterSettings({ printers: {}, auto: 1, sound: "no", soundSources: { quick: false } })).toEqual({
      printers: [], layout: DEFAULT_RECEIPT_LAYOUT, auto: { newPackage: false, quickSale: false }, sound: true,
      soundSources: { table: true, quick: false, package: true },
    });
    localStorage.setItem("velmor-pos-printers:local", "{not json");
    expect(readPrinterSettings(null).printers).toEqual([]);
  });
});
