import { afterEach, describe, expect, it, vi } from "vitest";
import { OnlineMonitorState, probeHealth } from "./online";

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe("health probe", () => {
  it("asks /health without credentials, custom headers or caching; only gateway statuses are unhealthy", async () => {
    const statuses = [200, 500, 401, 503];
    const fetch = vi.fn(async () => new Response("", { status: statuses.shift() }));
    vi.stubGlobal("fetch", fetch);
    expect([await probeHealth(), await probeHealth(), await probeHealth(), await probeHealth()]).toEqual([true, true, true, false]);
    const [url, init] = fetch.mock.calls[0] as unknown as [string, RequestInit];
    expect(new URL(url).pathname).toBe("/health");
    expect(init).toMatchObject({ method: "GET", cache: "no-store", credentials: "omit" });
    expect(init.headers).toBeUndefined();
  });

  it("gives up after 4 seconds", async () => {
    vi.useFakeTimers();
    vi.stubGlobal(
      "fetch",
      vi.fn(
        (_url: string, init: RequestInit) =>
          new Promise((_resolve, reject) => init.signal!.addEventListener("abort", () => reject(new DOMException("", "AbortError")))),
      ),
    );
    const result = probeHealth();
    await vi.advanceTimersByTimeAsync(4000);
    expect(await result).toBe(false);
  });
});

describe("OnlineMonitor", () => {
  it("notifies only on a change, in subscription order, and probes every 8 s only while offline", async () => {
    vi.useFakeTimers();
    const probe = vi.fn(async () => false);
    const monitor = new OnlineMonitorState(probe, true);
    const seen: string[] = [];
    monitor.subscribe((v) => seen.push(`a${v}`));
    monitor.subscribe((v) => seen.push(`b${v}`));

    monitor.setOnline(true);
    await vi.advanceTimersByTimeAsync(20000);
    expect(seen).toEqual([]);
    expect(probe).not.toHaveBeenCalled();

    monitor.setOnline(false);
    await vi.advanceTimersByTimeAsync(16000);
    expect(probe).toHaveBeenCalledTimes(2);

    probe.mockResolvedValue(true);
    await vi.advanceTimersByTimeAsync(8000);
    expect(monitor.isOnline()).toBe(true);
    await vi.advanceTimersByTimeAsync(24000);
    expect(probe).toHaveBeenCalledTimes(3);
    expect(seen).toEqual(["afalse", "bfalse", "atrue", "btrue"]);
    monitor.dispose();
  });

  it("follows the browser's offline event at once and probes on its online event", async () => {
    const probe = vi.fn(async () => true);
    const monitor = new OnlineMonitorState(probe, true);
    const target = new EventTarget() as unknown as Window;
    const detach = monitor.attachToWindow(target);
    target.dispatchEvent(new Event("offline"));
    expect(monitor.isOnline()).toBe(false);
    target.dispatchEvent(new Event("online"));
    await vi.waitFor(() => expect(monitor.isOnline()).toBe(true));
    expect(probe).toHaveBeenCalledTimes(1);
    detach();
    monitor.dispose();
  });
});
