// How money and dates read on paper.

/** Two decimals in Turkish notation with " TL": 1234.5 → "1.234,50 TL". */
export function paperMoney(value: number): string {
  const amount = Number.isFinite(value) ? value : 0;
  const [whole, fraction] = Math.abs(amount).toFixed(2).split(".");
  const grouped = whole.replace(/\B(?=(\d{3})+(?!\d))/g, ".");
  const negative = amount < 0 && Number(`${whole}.${fraction}`) !== 0;
  return `${negative ? "-" : ""}${grouped},${fraction} TL`;
}

const ISTANBUL = new Intl.DateTimeFormat("en-GB", {
  timeZone: "Europe/Istanbul",
  year: "numeric",
  month: "2-digit",
  day: "2-digit",
  hour: "2-digit",
  minute: "2-digit",
  hourCycle: "h23",
});

/** "14.03.2025 19:05" in Istanbul time, or the fallback when the text is not a date. */
export function paperDate(iso: string, fallback = "-"): string {
  const time = typeof iso === "string" ? Date.parse(iso) : NaN;
  if (Number.isNaN(time)) return fallback;
  const parts = Object.fromEntries(ISTANBUL.formatToParts(new Date(time)).map((p) => [p.type, p.value]));
  // Years below 1000 come only from damaged dates; they still print with four digits.
  return `${parts.day}.${parts.month}.${parts.year.padStart(4, "0")} ${parts.hour}:${parts.minute}`;
}
