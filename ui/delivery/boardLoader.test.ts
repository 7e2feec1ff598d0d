import { describe, expect, it } from "vitest";
import { BoardLoader, cachedList } from "./boardLoader";
import { normalizePackage } from "./normalizePackage";
import { platformPayload } from "./fixtures";
import type { PackageOrder } from "./packageOrder";

const orderOf = (id: string) => normalizePackage({ ...platformPayload(), id })!;
const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

/** Fetches that stay open until the test answers them. */
function pendingFetches() {
  const calls: Array<{ restaurantId: string; current: () => boolean; answer(list: PackageOrder[] | null): void }> = [];
  const fetchList = (restaurantId: string, current: () => boolean) =>
    new Promise<PackageOrder[] | null>((resolve) => calls.push({ restaurantId, current, answer: resolve }));
  return { calls, fetchList };
}

describe("the board's loading", () => {
  it("turns two refresh triggers during a fetch into one more fetch", async () => {
    const { calls, fetchList } = pendingFetches();
    const shown: string[][] = [];
    const loader = new BoardLoader(fetchList, (list) => shown.push(list.map((o) => o.id)), () => {});
    loader.switchTo("r-twice");
    await settle();
    loader.requestFetch();
    loader.requestFetch();
    expect(calls).toHaveLength(1);
    calls[0].answer([orderOf("a")]);
    await settle();
    expect(calls).toHaveLength(2);
    calls[1].answer([orderOf("b")]);
    await settle();
    expect(calls).toHaveLength(2);
    expect(shown).toEqual([["a"], ["b"]]);
  });

  it("never shows the old restaurant's answer after a switch, and keeps each restaurant's last list", async () => {
    const { calls, fetchList } = pendingFetches();
    const shown: string[][] = [];
    let loaded = 0;
    const loader = new BoardLoader(fetchList, (list) => shown.push(list.map((o) => o.id)), () => loaded++);
    expect(loader.switchTo("r-old")).toEqual([]);
    await settle();
    const cached = loader.switchTo("r-new");
    expect(cached).toEqual([]);
    calls[0].answer([orderOf("old")]);
    await settle();
    expect(calls[0].current()).toBe(false);
    expect(shown).toEqual([]);
    expect(calls[1].restaurantId).toBe("r-new");
    calls[1].answer([orderOf("new")]);
    await settle();
    expect(shown).toEqual([["new"]]);
    expect(loaded).toBe(1);
    expect(cachedList("r-new").map((o) => o.id)).toEqual(["new"]);
    expect(cachedList("r-old")).toEqual([]);
  });

  it("runs a creation after the fetch queued before it", async () => {
    const { calls, fetchList } = pendingFetches();
    const loader = new BoardLoader(fetchList, () => {}, () => {});
    loader.switchTo("r-queue");
    const steps: string[] = [];
    const creation = loader.enqueue(async () => steps.push("create"));
    await settle();
    expect(steps).toEqual([]);
    calls[0].answer(null);
    await creation;
    expect(steps).toEqual(["create"]);
  });
});
