import { useEffect } from "react";
import type { BootDeps } from "../boot";
import { setWindowTitle } from "../host";
import { BusinessChoiceScreen } from "../login/BusinessChoiceScreen";
import { LoginScreen } from "../login/LoginScreen";
import { PasswordResetScreen } from "../login/PasswordResetScreen";
import { useOnline } from "../online";
import { selectedRestaurant } from "../session";
import { MainShell } from "../shell/MainShell";
import { WaiterShell } from "../shell/WaiterShell";
import { readRememberedCode, rememberCode, windowTitle } from "../title";
import { BootScreen } from "./BootScreen";
import { useRootMachine, useScopeTasks } from "./useRootMachine";

/** Root of the main page: boot check, recovery, login, business choice, home. */
export function AppRoot({ deps }: { deps?: BootDeps } = {}) {
  const root = useRootMachine({ withRecovery: true, deps });
  const { state, waitingForInternet } = root;
  const online = useOnline();
  const waiterHome = state.kind === "home" && selectedRestaurant(state.session)?.roleCode === "garson";

  useEffect(() => {
    const { title, remember } = windowTitle({ state, waitingForInternet, online, rememberedCode: readRememberedCode() });
    if (remember) rememberCode(remember);
    setWindowTitle(title);
  }, [state, waitingForInternet, online]);

  useScopeTasks(state, waiterHome ? "waiter-shell" : "main-shell");

  switch (state.kind) {
    case "boot":
      return <BootScreen waiting={waitingForInternet} />;
    case "reset":
      return <PasswordResetScreen accessToken={state.accessToken} onDone={root.toLogin} />;
    case "login":
      return <LoginScreen key={state.notice ?? ""} notice={state.notice} onSession={root.acceptSession} />;
    case "choose":
      return <BusinessChoiceScreen session={state.session} onSession={root.acceptSession} onLogout={root.logoutToLogin} />;
    case "home":
      return waiterHome ? (
        <WaiterShell session={state.session} onLogout={root.logoutToLogin} />
      ) : (
        <MainShell session={state.session} onLogout={root.logoutToLogin} />
      );
  }
}
