// State machine shared by the two roots: boot check, screen hand-offs, logout,
// and the background work bound to the active scope.
import { useCallback, useEffect, useRef, useState } from "react";
import { scopeTasks, startAll, type ScopeTask } from "../backgroundTasks";
import { recoveryTokenFrom, sessionToState, startBootCheck, type BootDeps, type BootLoop, type RootState } from "../boot";
import { getCurrentScope, setCurrentScope } from "../outbox";
import { fetchSession, logout, readCachedSession, type BusinessSession } from "../session";

export const defaultBootDeps: BootDeps = {
  fetchSession,
  readCachedSession,
  logout,
  now: () => Date.now(),
  setTimer: (run, ms) => setTimeout(run, ms),
  clearTimer: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
};

function initialState(withRecovery: boolean): RootState {
  if (withRecovery && typeof location !== "undefined") {
    const token = recoveryTokenFrom(location.hash);
    if (token) return { kind: "reset", accessToken: token };
  }
  return { kind: "boot" };
}

function removeFragment(): void {
  try {
    history.replaceState(history.state, "", location.pathname + location.search);
  } catch {
    /* the address stays as it is */
  }
}

export interface RootMachine {
  state: RootState;
  waitingForInternet: boolean;
  /** A screen produced a session. */
  acceptSession(session: BusinessSession): void;
  /** Back to the login screen with a notice (password set). */
  toLogin(notice: string | null): void;
  /** Logs out and enters the login screen whatever the outcome. */
  logoutToLogin(): Promise<void>;
}

export function useRootMachine(options: { withRecovery: boolean; deps?: BootDeps }): RootMachine {
  const [state, setState] = useState<RootState>(() => initialState(options.withRecovery));
  const [waitingForInternet, setWaiting] = useState(false);
  const boot = useRef<BootLoop | null>(null);
  const deps = options.deps ?? defaultBootDeps;

  useEffect(() => {
    if (state.kind === "reset") {
      removeFragment();
      return;
    }
    const loop = startBootCheck(deps, { onState: setState, onWaiting: setWaiting });
    boot.current = loop;
    return () => loop.cancel();
    // The check runs once, when the root is first drawn.
  }, []);

  const acceptSession = useCallback((session: BusinessSession) => setState(sessionToState(session)), []);
  const toLogin = useCallback((notice: string | null) => {
    removeFragment();
    setState({ kind: "login", notice });
  }, []);
  const logoutToLogin = useCallback(async () => {
    // The boot loop may still be running behind a cached session: its next
    // answer must not reopen the shell of a user who just logged out.
    boot.current?.cancel();
    boot.current = null;
    try {
      await deps.logout();
    } catch {
      /* logged out locally in any case */
    }
    setState({ kind: "login", notice: null });
  }, [deps]);

  return { state, waitingForInternet, acceptSession, toLogin, logoutToLogin };
}

/** Which scope tasks run: the main page with either shell, or the waiter page. */
export type ScopeVariant = "main-shell" | "waiter-shell" | "waiter-page";

function runsIn(task: ScopeTask, variant: ScopeVariant): boolean {
  if (task.where === "all") return true;
  if (variant === "waiter-page") return false;
  return task.where === "app" || variant === "main-shell";
}

/**
 * Keeps the page's current scope (read by the outbox and the cash register) and
 * starts the scope tasks that apply while `state` is home; stops them when the
 * scope or variant changes.
 */
export function useScopeTasks(state: RootState, variant: ScopeVariant): void {
  const scope = state.kind === "home" ? state.session.selection : null;
  const restaurantId = scope?.restaurantId ?? null;
  const branchId = scope?.branchId ?? null;
  // Runs on every new session too: a switch that kept the selection set the scope aside meanwhile.
  useEffect(() => {
    const current = getCurrentScope();
    if (restaurantId === null) {
      if (current !== null) setCurrentScope(null);
    } else if (current?.restaurantId !== restaurantId || current.branchId !== branchId) {
      setCurrentScope({ restaurantId, branchId });
    }
  }, [state, restaurantId, branchId]);
  useEffect(() => {
    if (restaurantId === null) return;
    return startAll(
      scopeTasks.filter((t) => runsIn(t, variant)).map((t) => t.start),
      { restaurantId, branchId },
    );
  }, [restaurantId, branchId, variant]);
}
