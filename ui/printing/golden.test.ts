// Every byte of the four papers on both widths is pinned by a committed file:
// a changed byte shows up as a diff. Run with VELMOR_UPDATE_GOLDEN=1 to rewrite
// them after a deliberate change.
import { existsSync, readFileSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";
import type { OrderSheet } from "../delivery/orderSheet";
import { renderTicket } from "./renderTicket";
import { sampleSheet, SAMPLE_RESTAURANT } from "./sampleSheet";
import { deliveryReceipt, layoutFor, LOGO_BYTES, PRINT_TIME, tableSheet } from "./testSheets";
import type { PaperWidth, PrinterRole } from "./printerRecords";

interface Paper {
  name: string;
  sheet: () => OrderSheet;
  title: string;
  role: PrinterRole;
  logo: readonly number[] | null;
}

const PAPERS: Paper[] = [
  { name: "delivery-receipt", sheet: deliveryReceipt, title: "Köşe Lokantası", role: "receipt", logo: LOGO_BYTES },
  { name: "table-bill", sheet: tableSheet, title: "Köşe Lokantası", role: "receipt", logo: LOGO_BYTES },
  { name: "kitchen-ticket", sheet: tableSheet, title: "", role: "kitchen", logo: LOGO_BYTES },
  { name: "test-print", sheet: () => sampleSheet(new Date(PRINT_TIME)), title: SAMPLE_RESTAURANT, role: "receipt", logo: null },
];

const printer = { openDrawer: true, autoCut: true };
const GOLDEN_DIR = join(dirname(fileURLToPath(import.meta.url)), "golden");

function hexLines(bytes: Uint8Array): string[] {
  const lines: string[] = [];
  for (let i = 0; i < bytes.length; i += 16) {
    lines.push(Array.from(bytes.subarray(i, i + 16), (b) => b.toString(16).padStart(2, "0")).join(" "));
  }
  return lines;
}

describe("golden papers", () => {
  for (const paper of PAPERS) {
    for (const width of [58, 80] as PaperWidth[]) {
      it(`${paper.name} on ${width} mm`, () => {
        const bytes = Uint8Array.from(renderTicket(paper.sheet(), layoutFor(width), printer, paper.title, paper.role, paper.logo));
        const file = join(GOLDEN_DIR, `${paper.name}-${width}mm.bin`);
        if (process.env.VELMOR_UPDATE_GOLDEN === "1") writeFileSync(file, bytes);
        expect(existsSync(file), `${file} is missing`).toBe(true);
        const expected = new Uint8Array(readFileSync(file));
        // Compared as hex lines so that a failure shows where the bytes differ.
        expect(hexLines(bytes)).toEqual(hexLines(expected));
      });
    }
  }
});
