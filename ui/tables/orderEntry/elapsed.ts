// Time since a ticket was opened, as the table screens show it ("1 sa 05 dk").

export function elapsedText(openedAt: string | null, now: number): string {
  const start = openedAt ? Date.parse(openedAt) : NaN;
  const minutes = Number.isFinite(start) ? Math.max(0, Math.floor((now - start) / 60_000)) : 0;
  return `${Math.floor(minutes / 60)} sa ${String(minutes % 60).padStart(2, "0")} dk`;
}
