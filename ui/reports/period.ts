// Report periods: pairs of local date-time texts "YYYY-MM-DDTHH:MM". Local
// time is the computer's (Europe/Istanbul in the shop). A period's end names a
// minute and covers all of it, so the server is sent its last millisecond.

export type PresetKey = "today" | "yesterday" | "week" | "month";

export interface ReportPeriod {
  from: string;
  to: string;
  preset: PresetKey | "custom";
}

export const PRESET_LABELS: ReadonlyArray<[PresetKey, string]> = [
  ["today", "Bugün"],
  ["yesterday", "Dün"],
  ["week", "Bu Hafta"],
  ["month", "Bu Ay"],
];

const pad = (n: number, width = 2) => String(n).padStart(width, "0");

/** "YYYY-MM-DD" of a date in local time. */
export function localDate(d: Date): string {
  return `${pad(d.getFullYear(), 4)}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
}

/** "YYYY-MM-DDTHH:MM:SS" of a time in local time. */
export function localTimeText(d: Date): string {
  return `${localDate(d)}T${pad(d.getHours())}:${pad(d.getMinutes())}:${pad(d.getSeconds())}`;
}

/** The local time text of an ISO time, "" when it is unreadable. */
export function localTextOf(iso: string | number): string {
  const t = typeof iso === "number" ? iso : Date.parse(iso);
  return Number.isFinite(t) ? localTimeText(new Date(t)) : "";
}

function dayPeriod(day: Date, preset: ReportPeriod["preset"], first: Date = day): ReportPeriod {
  return { from: `${localDate(first)}T00:00`, to: `${localDate(day)}T23:59`, preset };
}

export function presetPeriod(key: PresetKey, now: Date = new Date()): ReportPeriod {
  const today = new Date(now.getFullYear(), now.getMonth(), now.getDate());
  switch (key) {
    case "today":
      return dayPeriod(today, key);
    case "yesterday":
      return dayPeriod(new Date(today.getFullYear(), today.getMonth(), today.getDate() - 1), key);
    case "week": {
      const sinceMonday = (today.getDay() + 6) % 7;
      return dayPeriod(today, key, new Date(today.getFullYear(), today.getMonth(), today.getDate() - sinceMonday));
    }
    case "month":
      return dayPeriod(today, key, new Date(today.getFullYear(), today.getMonth(), 1));
  }
}

/** The local Date of a "YYYY-MM-DDTHH:MM" text, null when unreadable. */
export function parseLocalMinute(text: string): Date | null {
  const m = /^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2})$/.exec(text);
  if (!m) return null;
  const d = new Date(+m[1], +m[2] - 1, +m[3], +m[4], +m[5], 0, 0);
  return Number.isNaN(d.getTime()) ? null : d;
}

/** The instants the server is asked for: the start minute's first and the end minute's last millisecond. */
export function periodBounds(period: Pick<ReportPeriod, "from" | "to">): { from: Date; to: Date } | null {
  const from = parseLocalMinute(period.from);
  const end = parseLocalMinute(period.to);
  if (!from || !end || from > end) return null;
  return { from, to: new Date(end.getTime() + 59_999) };
}

/** Whether a local time text falls in the period, compared on its first 16 characters. */
export function inPeriod(localText: string, period: Pick<ReportPeriod, "from" | "to">): boolean {
  const minute = localText.slice(0, 16);
  return minute.length === 16 && minute >= period.from && minute <= period.to;
}

/** "dd.mm.yyyy hh:mm" from a local time text. */
export function shownDateTime(localText: string): string {
  if (localText.length < 16) return "";
  return `${localText.slice(8, 10)}.${localText.slice(5, 7)}.${localText.slice(0, 4)} ${localText.slice(11, 16)}`;
}

/** "dd.mm.yyyy" from a local time text. */
export function shownDate(localText: string): string {
  return shownDateTime(localText).slice(0, 10);
}
