import { act, render, renderHook, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { TestTableServer } from "./testServer";
import { resetTableStores, setTickets } from "./tableSync";
import { pendingTablesText, useTablePendingCount, useTableSync } from "./useTableSync";

const realtime = vi.hoisted(() => ({ handlers: [] as Array<() => void>, ended: 0 }));
vi.mock("../core/realtime", () => ({
  subscribeRealtime: (_restaurantId: string, area: string, _disabled: boolean, handler: () => void) => {
    if (area === "tables") realtime.handlers.push(handler);
    return { setHandler: () => undefined, end: () => (realtime.ended += 1) };
  },
}));

let server: TestTableServer;

beforeEach(() => {
  vi.useFakeTimers();
  server = new TestTableServer();
  vi.spyOn(globalThis, "fetch").mockImplementation(async (input, init) => {
    const answer = server.handle(new URL(String(input)).pathname, { method: init?.method, body: init?.body as string | undefined });
    return new Response(answer.text, { status: answer.status });
  });
});

afterEach(() => {
  resetTableStores();
  vi.restoreAllMocks();
  vi.useRealTimers();
});

const pulls = () => server.requests.filter((r) => r.path === "/auth/business/tables").length;

describe("useTableSync", () => {
  it("syncs at once, every 15 s, on focus, on coming back online and on every tables signal; stops on unmount", async () => {
    const { unmount } = renderHook(() => useTableSync("r1"));
    await vi.advanceTimersByTimeAsync(0);
    expect(pulls()).toBe(1);
    await vi.advanceTimersByTimeAsync(15_000);
    expect(pulls()).toBe(2);
    window.dispatchEvent(new Event("focus"));
    window.dispatchEvent(new Event("online"));
    await vi.advanceTimersByTimeAsync(0);
    expect(pulls()).toBe(4);
    realtime.handlers.at(-1)!();
    await vi.advanceTimersByTimeAsync(0);
    expect(pulls()).toBe(5);
    unmount();
    expect(realtime.ended).toBeGreaterThan(0);
    setTickets("r1", { t1: { openedAt: null, lines: [{ id: "a", productId: "p", name: "Su", portionId: null, portionName: "", unitPrice: 5, qty: 1, removed: [], sideProductId: null, sideName: "" }] } });
    await vi.advanceTimersByTimeAsync(60_000);
    expect(pulls()).toBe(5);
    expect(server.requests.some((r) => r.method === "POST")).toBe(false);
  });

  it("pushes changes of the selected restaurant and shows the pending count until they are sent", async () => {
    function Badge() {
      const text = pendingTablesText(useTablePendingCount("r1"));
      return <span>{text ?? "senkron"}</span>;
    }
    render(<Badge />);
    expect(screen.getByText("senkron")).toBeTruthy();
    act(() => {
      setTickets("r1", { t1: { openedAt: null, lines: [{ id: "a", productId: "p", name: "Su", portionId: null, portionName: "", unitPrice: 5, qty: 1, removed: [], sideProductId: null, sideName: "" }] } });
    });
    expect(screen.getByText("1 masa değişikliği")).toBeTruthy();
    renderHook(() => useTableSync("r1"));
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(server.rows.get("t1")?.revision).toBe(1);
    expect(screen.getByText("senkron")).toBeTruthy();
  });
});
