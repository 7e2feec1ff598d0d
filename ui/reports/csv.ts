// The one CSV writer of the reports: UTF-8 with a byte order mark, ";" between
// fields, CR LF after every line. Numbers are written with a decimal comma (a
// point opens as a date in a Turkish spreadsheet) and are never guarded; text
// that a spreadsheet would read as a formula gets an apostrophe in front.

export interface CsvNumber {
  value: number;
  /** Fixed decimals, or null for plain decimal text ("12,5"). */
  digits: number | null;
}

export type CsvCell = string | CsvNumber;

export const num = (value: number, digits: number | null = 2): CsvNumber => ({ value, digits });

export type CsvQuoting = "all" | "needed";

const FORMULA_START = /^[=+\-@\t\r]/;
const NEEDS_QUOTES = /[";\r\n]/;

function numberText({ value, digits }: CsvNumber): string {
  const safe = Number.isFinite(value) ? value : 0;
  const fixed = digits === null ? String(Math.round(safe * 1e6) / 1e6) : safe.toFixed(digits);
  const text = fixed === "-0" || /^-0[.,]0*$/.test(fixed) ? fixed.slice(1) : fixed;
  return text.replace(".", ",");
}

function cellText(cell: CsvCell, quoting: CsvQuoting): string {
  const raw = typeof cell === "string" ? (FORMULA_START.test(cell) ? `'${cell}` : cell) : numberText(cell);
  return quoting === "all" || NEEDS_QUOTES.test(raw) ? `"${raw.replace(/"/g, '""')}"` : raw;
}

export function csvText(header: readonly string[], rows: ReadonlyArray<readonly CsvCell[]>, quoting: CsvQuoting = "all"): string {
  const lines = [header, ...rows].map((row) => row.map((cell) => cellText(cell, quoting)).join(";") + "\r\n");
  return "\uFEFF" + lines.join("");
}

/** Offers a CSV text for download under a fixed name. */
export function downloadCsv(fileName: string, content: string): void {
  const url = URL.createObjectURL(new Blob([content], { type: "text/csv;charset=utf-8" }));
  const link = document.createElement("a");
  link.href = url;
  link.download = fileName;
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 0);
}
