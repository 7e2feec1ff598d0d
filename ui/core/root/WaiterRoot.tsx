import { useEffect } from "react";
import type { BootDeps } from "../boot";
import { setWindowTitle } from "../host";
import { BusinessChoiceScreen } from "../login/BusinessChoiceScreen";
import { LoginScreen } from "../login/LoginScreen";
import { WaiterShell } from "../shell/WaiterShell";
import { BootScreen } from "./BootScreen";
import { useRootMachine, useScopeTasks } from "./useRootMachine";

export const WAITER_TITLE = "Garson Girişi";

/** Root of the waiter page: the same boot check without recovery; home is always the waiter shell. */
export function WaiterRoot({ deps }: { deps?: BootDeps } = {}) {
  const root = useRootMachine({ withRecovery: false, deps });
  const { state } = root;

  useEffect(() => {
    setWindowTitle(WAITER_TITLE);
  }, [state]);

  useScopeTasks(state, "waiter-page");

  switch (state.kind) {
    case "boot":
    case "reset":
      return <BootScreen waiting={root.waitingForInternet} plain />;
    case "login":
      return <LoginScreen key={state.notice ?? ""} notice={state.notice} onSession={root.acceptSession} />;
    case "choose":
      return <BusinessChoiceScreen session={state.session} onSession={root.acceptSession} onLogout={root.logoutToLogin} />;
    case "home":
      return <WaiterShell session={state.session} onLogout={root.logoutToLogin} />;
  }
}
