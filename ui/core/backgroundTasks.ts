// Background work that runs while a restaurant is selected. The composition
// root (ui/app) fills the two lists below with the features' tasks; the roots
// and shells start every entry for the active restaurant and stop it when the
// restaurant changes, the user logs out or the view goes away.
import type { BusinessScope, BusinessSession, RestaurantAccess } from "./session";
import type { ToastInput } from "./toasts";

/** Stops what a task started. */
export type StopTask = () => void;

/**
 * Work bound to the active scope, started by the roots:
 * "all" by both roots, "app" by the main page's root only, "app-main" by the
 * main page's root only while the home shows the main shell (not the waiter shell).
 */
export interface ScopeTask {
  where: "all" | "app" | "app-main";
  start(scope: BusinessScope): StopTask;
}

export type ShellKind = "main" | "waiter";

export interface ShellTaskContext {
  shell: ShellKind;
  session: BusinessSession;
  restaurant: RestaurantAccess;
  scope: BusinessScope;
  /** Pushes a notification onto the shell's toast stack. */
  notify(toast: ToastInput): void;
  /** The section open right now ("home" for the tile menu; always "tracking" in the waiter shell). */
  currentSection(): string;
  /** Opens a section of the main shell; does nothing in the waiter shell. */
  openSection(id: string): void;
}

/** Work of a shell for the selected restaurant (catalog refresh, watchers, print agent ...). */
export interface ShellTask {
  shells: ShellKind[];
  start(context: ShellTaskContext): StopTask;
}

export const scopeTasks: ScopeTask[] = [];

export const shellTasks: ShellTask[] = [];

/** Starts every task that applies and returns one action that stops them all; a failing start is skipped. */
export function startAll<C>(starts: Array<(context: C) => StopTask>, context: C): StopTask {
  const stops: StopTask[] = [];
  for (const start of starts) {
    try {
      stops.push(start(context));
    } catch {
      /* background work swallows its own failures */
    }
  }
  return () => {
    for (const stop of stops.reverse()) {
      try {
        stop();
      } catch {
        /* ignored */
      }
    }
  };
}
