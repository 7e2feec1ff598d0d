// The board's list loading: one serial queue for fetches and creations, at most
// one fetch waiting behind a running one, a generation that discards answers for
// a restaurant no longer shown, and a cache of each restaurant's last list.

import type { PackageOrder } from "./packageOrder";

export type FetchList = (restaurantId: string, stillCurrent: () => boolean) => Promise<PackageOrder[] | null>;

/** The last list of each restaurant, kept while the interface runs. */
const listCache = new Map<string, PackageOrder[]>();

export const cachedList = (restaurantId: string): PackageOrder[] => listCache.get(restaurantId) ?? [];

export class BoardLoader {
  private generation = 0;
  private restaurantId = "";
  private queue: Promise<unknown> = Promise.resolve();
  private inFlight = false;
  private again = false;

  constructor(
    private readonly fetchList: FetchList,
    private readonly onList: (orders: PackageOrder[]) => void,
    private readonly onLoaded: () => void,
  ) {}

  /** Shows another restaurant: its cached list at once, then a fresh one. */
  switchTo(restaurantId: string): PackageOrder[] {
    this.generation++;
    this.restaurantId = restaurantId;
    this.inFlight = false;
    this.again = false;
    this.fetch(true);
    return cachedList(restaurantId);
  }

  /** Stops everything; later answers are dropped. */
  dispose(): void {
    this.generation++;
  }

  currentGeneration(): number {
    return this.generation;
  }

  requestFetch(): void {
    this.fetch(false);
  }

  /** Runs a task after everything queued before it (fetches and creations never overlap). */
  enqueue<T>(task: () => Promise<T>): Promise<T> {
    const run = this.queue.then(task, task);
    this.queue = run.catch(() => {});
    return run;
  }

  /** Keeps a list the board changed itself (a status change, a creation) in the cache too. */
  remember(orders: PackageOrder[]): void {
    listCache.set(this.restaurantId, orders);
  }

  private fetch(first: boolean): void {
    if (this.inFlight) {
      this.again = true;
      return;
    }
    this.inFlight = true;
    const generation = this.generation;
    const restaurantId = this.restaurantId;
    const current = () => generation === this.generation;
    void this.enqueue(async () => {
      const list = await this.fetchList(restaurantId, current);
      if (list && current()) {
        listCache.set(restaurantId, list);
        this.onList(list);
      }
    })
      .catch(() => {})
      .finally(() => {
        if (!current()) return;
        this.inFlight = false;
        if (first) this.onLoaded();
        if (this.again) {
          this.again = false;
          this.fetch(false);
        }
      });
  }
}
