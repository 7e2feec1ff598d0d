// The start-up state machine of the roots: recovery link, session check with
// retries, cached-session fallback while the server cannot be reached.
import { isNetworkFailure } from "./api";
import type { BusinessSession } from "./session";

export type RootState =
  | { kind: "boot" }
  | { kind: "reset"; accessToken: string }
  | { kind: "login"; notice: string | null }
  | { kind: "choose"; session: BusinessSession }
  | { kind: "home"; session: BusinessSession };

export const NO_BUSINESS_NOTICE = "Bu hesaba tanımlı aktif işletme yetkisi bulunamadı.";

/** Every screen that produces a session hands it to this rule. */
export function sessionToState(session: BusinessSession): RootState {
  if (session.selection) return { kind: "home", session };
  if (session.entry === "choose") return { kind: "choose", session };
  return { kind: "login", notice: NO_BUSINESS_NOTICE };
}

/** The recovery token of an address fragment ("#type=recovery&access_token=a.b.c"), or null. */
export function recoveryTokenFrom(hash: string): string | null {
  const params = new URLSearchParams(hash.startsWith("#") ? hash.slice(1) : hash);
  if (params.get("type") !== "recovery") return null;
  const token = params.get("access_token");
  if (token === null) return null;
  const parts = token.split(".");
  return parts.length === 3 && parts.every((p) => p !== "") ? token : null;
}

export const RETRY_MS = 2000;
export const RETRY_WITH_CACHE_MS = 15000;

export interface BootDeps {
  fetchSession(): Promise<BusinessSession | null>;
  readCachedSession(now: number): BusinessSession | null;
  logout(): Promise<void>;
  now(): number;
  setTimer(run: () => void, ms: number): unknown;
  clearTimer(handle: unknown): void;
}

export interface BootEvents {
  onState(state: RootState): void;
  onWaiting(waiting: boolean): void;
}

export interface BootLoop {
  /** Cancels pending tries; answers that arrive later are ignored. */
  cancel(): void;
}

/**
 * Runs the session check until the server gives a definite answer. After a
 * cached session was entered the loop keeps trying every 15 s so that the
 * server's first answer replaces it.
 */
export function startBootCheck(deps: BootDeps, events: BootEvents): BootLoop {
  let cancelled = false;
  let cacheUsed = false;
  let timer: unknown = null;

  const attempt = async (): Promise<void> => {
    timer = null;
    let session: BusinessSession | null;
    try {
      session = await deps.fetchSession();
    } catch (error) {
      if (cancelled) return;
      if (isNetworkFailure(error)) {
        if (!cacheUsed) {
          const cached = deps.readCachedSession(deps.now());
          if (cached) {
            cacheUsed = true;
            events.onState(sessionToState(cached));
          } else {
            events.onWaiting(true);
          }
        }
        timer = deps.setTimer(() => void attempt(), cacheUsed ? RETRY_WITH_CACHE_MS : RETRY_MS);
        return;
      }
      try {
        await deps.logout();
      } catch {
        /* the device is logged out locally in any case */
      }
      if (cancelled) return;
      const message = error instanceof Error && error.message !== "" ? error.message : "Oturum açılamadı.";
      events.onState({ kind: "login", notice: message });
      return;
    }
    if (cancelled) return;
    events.onState(session ? sessionToState(session) : { kind: "login", notice: null });
  };

  void attempt();
  return {
    cancel() {
      cancelled = true;
      if (timer !== null) deps.clearTimer(timer);
      timer = null;
    },
  };
}
