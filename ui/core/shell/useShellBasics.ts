// Pieces both shells share: the day/night clock and the background tasks.
import { useEffect, useRef, useState } from "react";
import { shellTasks, startAll, type ShellKind, type ShellTaskContext } from "../backgroundTasks";
import { selectedRestaurant, type BusinessSession } from "../session";
import { isNight, readTheme, writeTheme, type ThemeSettings } from "../theme";
import type { ToastInput } from "../toasts";

/** Theme settings read once, written back on change, and the night flag checked against the clock every second. */
export function useNightMode(): { night: boolean; theme: ThemeSettings; setTheme(next: ThemeSettings): void } {
  const [theme, setThemeState] = useState<ThemeSettings>(readTheme);
  const [night, setNight] = useState(() => isNight(theme, new Date()));
  useEffect(() => {
    // Only a change of the flag redraws the shell.
    const check = () => setNight(isNight(theme, new Date()));
    check();
    const timer = setInterval(check, 1000);
    return () => clearInterval(timer);
  }, [theme]);
  const setTheme = (next: ThemeSettings) => {
    setThemeState(next);
    writeTheme(next);
  };
  return { night, theme, setTheme };
}

/** The branch name shown to the user: the selected branch, else the first one, else "Merkez". */
export function branchNameOf(session: BusinessSession): string {
  const restaurant = selectedRestaurant(session);
  const branches = restaurant?.branches ?? [];
  const selected = branches.find((b) => b.id === session.selection?.branchId);
  return selected?.name || branches[0]?.name || "Merkez";
}

export interface ShellTaskHooks {
  notify(toast: ToastInput): void;
  currentSection(): string;
  openSection(id: string): void;
}

/** Starts the shell's background tasks for the selected restaurant; restarts them when it changes. */
export function useShellTasks(shell: ShellKind, session: BusinessSession, hooks: ShellTaskHooks): void {
  const latest = useRef({ session, hooks });
  latest.current = { session, hooks };
  const restaurant = selectedRestaurant(session);
  const restaurantId = restaurant?.id ?? null;
  const branchId = session.selection?.branchId ?? null;

  useEffect(() => {
    const { session: current } = latest.current;
    const selected = selectedRestaurant(current);
    if (!selected || restaurantId === null) return;
    const context: ShellTaskContext = {
      shell,
      session: current,
      restaurant: selected,
      scope: { restaurantId, branchId },
      notify: (toast) => latest.current.hooks.notify(toast),
      currentSection: () => latest.current.hooks.currentSection(),
      openSection: (id) => latest.current.hooks.openSection(id),
    };
    return startAll(
      shellTasks.filter((t) => t.shells.includes(shell)).map((t) => t.start),
      context,
    );
  }, [shell, restaurantId, branchId]);
}
