import { afterEach, describe, expect, it, vi } from "vitest";
import { OnlineMonitorState } from "./online";

afterEach(() => vi.useRealTimers());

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
