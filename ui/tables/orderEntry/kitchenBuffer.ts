// Units ordered on this screen and not yet sent to the kitchen. Only counts are
// kept: the details are read from the current lines when the ticket goes out.

import type { TicketLine } from "../ticket";

export const KITCHEN_DELAY_MS = 6000;

export class KitchenBuffer {
  private units = new Map<string, number>();
  private timer: ReturnType<typeof setTimeout> | null = null;

  /** `send` gets the units to send, by line id; it is called only with a non-empty map. */
  constructor(
    private readonly send: (units: Map<string, number>) => void,
    private readonly delayMs = KITCHEN_DELAY_MS,
  ) {}

  /** The difference between the lines before and after a commit; restarts the timer while units wait. */
  feed(before: readonly TicketLine[], after: readonly TicketLine[]): void {
    const old = new Map(before.map((line) => [line.id, line.qty]));
    const kept = new Set<string>();
    for (const line of after) {
      kept.add(line.id);
      const d = line.qty - (old.get(line.id) ?? 0);
      const buffered = this.units.get(line.id);
      if (d > 0) this.units.set(line.id, (buffered ?? 0) + d);
      else if (d < 0 && buffered !== undefined) {
        if (buffered + d > 0) this.units.set(line.id, buffered + d);
        else this.units.delete(line.id);
      }
    }
    for (const id of [...this.units.keys()]) if (!kept.has(id)) this.units.delete(id);
    this.restart();
  }

  get pending(): number {
    let n = 0;
    for (const units of this.units.values()) n += units;
    return n;
  }

  /** Sends what waits now (timer, leaving the screen, the page going away). */
  flush(): void {
    this.clearTimer();
    if (this.units.size === 0) return;
    const units = this.units;
    this.units = new Map();
    this.send(units);
  }

  private restart(): void {
    this.clearTimer();
    if (this.units.size > 0) this.timer = setTimeout(() => this.flush(), this.delayMs);
  }

  private clearTimer(): void {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
  }
}
