// The page-wide online flag. Every answer of the API client sets it, and while
// offline a health probe runs every 8 seconds until the server answers.
import { useSyncExternalStore } from "react";
import { apiOrigin } from "./origin";

const PROBE_INTERVAL_MS = 8000;
const PROBE_TIMEOUT_MS = 4000;

export function isGatewayStatus(status: number): boolean {
  return status === 502 || status === 503 || status === 504;
}

/** GET /health without credentials, custom headers or caching; healthy = any non-gateway answer within 4 s. */
export async function probeHealth(): Promise<boolean> {
  const controller = new AbortController();
  const timer = setTimeout(() => controller.abort(), PROBE_TIMEOUT_MS);
  try {
    const answer = await fetch(`${apiOrigin()}/health`, {
      method: "GET",
      cache: "no-store",
      credentials: "omit",
      signal: controller.signal,
    });
    return !isGatewayStatus(answer.status);
  } catch {
    return false;
  } finally {
    clearTimeout(timer);
  }
}

type Listener = (online: boolean) => void;

export class OnlineMonitorState {
  private online: boolean;
  private readonly listeners: Listener[] = [];
  private timer: ReturnType<typeof setInterval> | null = null;

  constructor(
    private readonly probe: () => Promise<boolean> = probeHealth,
    initial: boolean = typeof navigator === "undefined" || navigator.onLine !== false,
  ) {
    this.online = initial;
    this.planProbe();
  }

  isOnline = (): boolean => this.online;

  /** Calls the listener on every change; returns the unsubscribe action. */
  subscribe = (listener: Listener): (() => void) => {
    this.listeners.push(listener);
    return () => {
      const i = this.listeners.indexOf(listener);
      if (i >= 0) this.listeners.splice(i, 1);
    };
  };

  setOnline(value: boolean): void {
    if (value === this.online) return;
    this.online = value;
    this.planProbe();
    for (const listener of [...this.listeners]) listener(value);
  }

  /** Runs the health probe once and takes its result as the flag. */
  async probeNow(): Promise<boolean> {
    const healthy = await this.probe();
    this.setOnline(healthy);
    return healthy;
  }

  /** Follows the browser's own online/offline events; returns the detach action. */
  attachToWindow(target: Window = window): () => void {
    const offline = () => this.setOnline(false);
    const online = () => void this.probeNow();
    target.addEventListener("offline", offline);
    target.addEventListener("online", online);
    return () => {
      target.removeEventListener("offline", offline);
      target.removeEventListener("online", online);
    };
  }

  /** Stops the probe timer (tests and page teardown). */
  dispose(): void {
    if (this.timer !== null) clearInterval(this.timer);
    this.timer = null;
  }

  private planProbe(): void {
    if (this.online) {
      this.dispose();
    } else if (this.timer === null) {
      this.timer = setInterval(() => {
        void this.probe().then((healthy) => {
          if (healthy) this.setOnline(true);
        });
      }, PROBE_INTERVAL_MS);
    }
  }
}

/** The one online monitor of this page. */
export const OnlineMonitor = new OnlineMonitorState();

if (typeof window !== "undefined") OnlineMonitor.attachToWindow();

/** Live online flag for screens. */
export function useOnline(monitor: OnlineMonitorState = OnlineMonitor): boolean {
  return useSyncExternalStore(monitor.subscribe, monitor.isOnline, monitor.isOnline);
}
