import { act, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { resetCatalogStoreForTests } from "../../catalog/store";
import { OnlineMonitor } from "../../core/online";
import { WINDOW_EVENTS } from "../../core/storage";
import { printSheet } from "../../printing/print";
import { resetTableStores } from "../tableSync";
import { keptKitchenJobs, sendKitchenTicket, startKitchenResend, type KitchenJob } from "./kitchenSend";
import { kitchenSheet } from "./kitchenTicket";
import { addProduct } from "./orderActions";
import { EMPTY_CHOICE } from "./orderLines";
import { useKitchenBuffer } from "./useKitchenBuffer";
import { fakePrintQueue, product, RESTAURANT, seedMenu, tickets } from "./testFixtures";

vi.mock("../../printing/print", async (original) => ({
  ...(await original<typeof import("../../printing/print")>()),
  printSheet: vi.fn(),
}));

const printHere = vi.mocked(printSheet);
let errors: string[];
const onError = (event: Event) => errors.push(String((event as CustomEvent).detail));

function job(key: string): KitchenJob {
  const line = { id: "l1", productId: "corba", name: "Mercimek Çorbası", portionId: null, portionName: "", unitPrice: 50, qty: 1, removed: [], sideProductId: null, sideName: "" };
  return { eventKey: key, title: "Salon 1 · yeni sipariş", sheet: kitchenSheet("t1", "Salon 1", [line], new Date("2026-03-01T12:00:00Z")) };
}

beforeEach(() => {
  vi.useFakeTimers();
  errors = [];
  window.addEventListener(WINDOW_EVENTS.printError, onError);
  printHere.mockReset();
  printHere.mockResolvedValue(undefined);
});

afterEach(() => {
  window.removeEventListener(WINDOW_EVENTS.printError, onError);
  OnlineMonitor.setOnline(true);
  resetTableStores();
  resetCatalogStoreForTests();
  vi.restoreAllMocks();
  vi.useRealTimers();
});

const localPrints = () => printHere.mock.calls.map(([, sheet, title, options]) => [sheet.siparisNo, title, options]);

describe("submitting a kitchen ticket", () => {
  it.each<[string, number | "offline", number, boolean, boolean, string[], number]>([
    // name, answer, targets, local print works, printed here, errors, kept afterwards
    ["routed: nothing printed here", 200, 1, true, false, [], 0],
    ["routed to no printer: printed here like the bill", 200, 0, true, true, [], 0],
    ["routed to no printer and no printer here", 200, 0, false, true, ["Mutfak fişi gönderilemedi."], 0],
    ["refused by the server: nothing printed here", 400, 1, true, false, ["Mutfak fişi gönderilemedi."], 0],
    ["gateway status: printed here", 503, 1, true, true, [], 0],
    ["no server and no printer here: kept for the connection", "offline", 1, false, true, ["Mutfak fişi yazdırılamadı: Yazdırma yalnızca masaüstü uygulamasında çalışır."], 1],
  ])("%s", async (_name, answer, targets, printWorks, printed, expectedErrors, kept) => {
    fakePrintQueue(() => answer, targets);
    if (!printWorks) printHere.mockRejectedValue(new Error("Yazdırma yalnızca masaüstü uygulamasında çalışır."));
    await sendKitchenTicket(RESTAURANT, job("k-1"));
    expect(localPrints()).toEqual(printed ? [["Salon 1", "", { kitchen: true, source: "table" }]] : []);
    expect(errors).toEqual(expectedErrors);
    expect(keptKitchenJobs(RESTAURANT).map((j) => j.eventKey)).toEqual(kept ? ["k-1"] : []);
  });

  it("a ticket kept offline is submitted again with its key when the connection returns, once", async () => {
    let offline = true;
    const submissions = fakePrintQueue(() => (offline ? "offline" : 200));
    printHere.mockRejectedValue(new Error("Yazdırma yalnızca masaüstü uygulamasında çalışır."));
    await sendKitchenTicket(RESTAURANT, job("k-1"));
    await sendKitchenTicket(RESTAURANT, job("k-2"));
    const stop = startKitchenResend(RESTAURANT);
    await vi.advanceTimersByTimeAsync(0);
    expect(submissions).toEqual([]);
    offline = false;
    await act(() => vi.advanceTimersByTimeAsync(8000)); // the health probe finds the server
    expect(submissions.map((s) => [s.event, s.eventKey])).toEqual([
      ["tableOrder", "k-1"],
      ["tableOrder", "k-2"],
    ]);
    expect(keptKitchenJobs(RESTAURANT)).toEqual([]);
    OnlineMonitor.setOnline(false);
    OnlineMonitor.setOnline(true);
    await vi.advanceTimersByTimeAsync(0);
    expect(submissions).toHaveLength(2);
    stop();
  });

  it("a page that went away mid-request leaves the ticket kept; the next start submits it again", async () => {
    const submissions = fakePrintQueue();
    localStorage.setItem(`velmor-pos-kitchen-tickets:${RESTAURANT}`, JSON.stringify([job("k-9")]));
    const stop = startKitchenResend(RESTAURANT);
    await vi.advanceTimersByTimeAsync(0);
    expect(submissions.map((s) => s.eventKey)).toEqual(["k-9"]);
    expect(keptKitchenJobs(RESTAURANT)).toEqual([]);
    stop();
  });
});

describe("the buffer goes out when the page goes away", () => {
  it.each<[string, (unmount: () => void) => void]>([
    ["pagehide", () => window.dispatchEvent(new Event("pagehide"))],
    [
      "hidden visibility",
      () => {
        vi.spyOn(document, "visibilityState", "get").mockReturnValue("hidden");
        document.dispatchEvent(new Event("visibilitychange"));
      },
    ],
    ["unmount (leaving, restaurant change, logout)", (unmount) => unmount()],
  ])("%s", async (_name, leave) => {
    seedMenu();
    const submissions = fakePrintQueue();
    const { result, unmount } = renderHook(() => useKitchenBuffer(RESTAURANT, "t1", "Salon 1"));
    const ctx = { restaurantId: RESTAURANT, tableId: "t1", operatorName: "Ayşe", buffer: result.current.buffer };
    addProduct(ctx, product("corba"), EMPTY_CHOICE);
    await vi.advanceTimersByTimeAsync(1000);
    leave(unmount);
    await vi.advanceTimersByTimeAsync(0);
    expect(tickets(submissions)).toEqual([[["Mercimek Çorbası", 1]]]);
    await vi.advanceTimersByTimeAsync(10_000);
    expect(submissions).toHaveLength(1);
    unmount();
  });
});
