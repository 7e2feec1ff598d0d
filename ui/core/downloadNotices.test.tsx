import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { shellTasks } from "./backgroundTasks";
import { downloadNotice, downloadNoticeTask } from "./downloadNotices";
import { normaliseSession } from "./session";
import { MainShell } from "./shell/MainShell";
import { routeFetch, sampleRestaurant } from "./testing/fakeFetch";

const session = normaliseSession({
  restaurants: [sampleRestaurant({ branches: [] })],
  selection: { restaurantId: "r1", branchId: null },
  profileName: "Ayşe",
})!;

/** The desktop bridge as bridge.js exposes it: payloads arrive as JSON text. */
function fakeHost() {
  const handlers = new Map<number, { event: string; handler: (payload: string) => void }>();
  let next = 1;
  const host = {
    invoke: vi.fn(async () => "null"),
    listen: (event: string, handler: (payload: string) => void) => {
      handlers.set(next, { event, handler });
      return next++;
    },
    unlisten: (id: number) => handlers.delete(id),
    setTitle: () => {},
    setFullscreen: () => {},
  };
  Object.assign(window, { __VELMOR_DESKTOP__: { version: "0.1.0" }, __VELMOR_HOST__: host });
  const emit = (event: string, payload: unknown) => {
    for (const entry of [...handlers.values()]) if (entry.event === event) entry.handler(JSON.stringify(payload));
  };
  return { emit, listening: () => [...handlers.values()].map((h) => h.event).sort() };
}

// The composition root registers the task in the app; here the shell gets just this one.
shellTasks.push(downloadNoticeTask);

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "setInterval", "clearInterval"] });
  routeFetch({});
});
afterEach(() => {
  vi.useRealTimers();
  delete (window as { __VELMOR_DESKTOP__?: unknown }).__VELMOR_DESKTOP__;
  delete (window as { __VELMOR_HOST__?: unknown }).__VELMOR_HOST__;
});

describe("download notices", () => {
  it("the shell shows what the desktop program saved or refused, and pressing a notice keeps the screen", () => {
    const host = fakeHost();
    const { unmount } = render(<MainShell session={session} onLogout={() => {}} />);
    expect(host.listening()).toEqual(expect.arrayContaining(["download:done", "download:failed"]));

    act(() => host.emit("download:done", { fileName: "velmor-pos-satis-raporu (1).csv" }));
    fireEvent.click(screen.getByRole("button", { name: /velmor-pos-satis-raporu \(1\)\.csv indirildi/ }));
    expect(screen.getByRole("button", { name: /Kasa İşlemleri/ })).toBeTruthy();

    act(() => host.emit("download:failed", { fileName: "rapor.csv", reason: "refused" }));
    act(() => host.emit("download:failed", { fileName: "fatura.pdf", reason: "failed" }));
    expect(screen.getByText("rapor.csv indirilmedi")).toBeTruthy();
    expect(screen.getByText("Dosya uygulamanın dışından geldiği için kaydedilmedi.")).toBeTruthy();
    expect(screen.getByText("fatura.pdf indirilemedi")).toBeTruthy();

    unmount();
    expect(host.listening()).not.toContain("download:done");
    expect(host.listening()).not.toContain("download:failed");
  });

  it("reads any payload the host may send", () => {
    const cases: Array<[unknown, string]> = [
      [{ fileName: "  masa-qr-kodlari.pdf " }, "masa-qr-kodlari.pdf indirildi"],
      [{ fileName: "" }, "Dosya indirildi"],
      [{ fileName: 42 }, "Dosya indirildi"],
      [null, "Dosya indirildi"],
      ["rapor.csv", "Dosya indirildi"],
      [{ fileName: "ş".repeat(200) }, `${"ş".repeat(150)} indirildi`],
    ];
    for (const [payload, title] of cases) expect(downloadNotice("done", payload).title).toBe(title);
    expect(downloadNotice("failed", { fileName: "x.csv", reason: "unknown" }).title).toBe("x.csv indirilemedi");
  });
});
