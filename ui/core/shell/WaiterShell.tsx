import { useMemo, useState } from "react";
import { useOnline } from "../online";
import { selectedRestaurant, type BusinessSession } from "../session";
import { ToastStack, ToastStore } from "../toasts";
import { StaffPinGate } from "../staffPin";
import { SectionPlaceholder } from "./SectionPlaceholder";
import { sectionViews } from "./sections";
import { SyncStatusBadge } from "./SyncStatusBadge";
import { branchNameOf, useNightMode, useShellTasks } from "./useShellBasics";
import "./shell.css";

export interface WaiterShellProps {
  session: BusinessSession;
  onLogout(): void;
}

/** The reduced shell for waiters: the table tracking screen alone; leaving it logs out. */
export function WaiterShell({ session, onLogout }: WaiterShellProps) {
  const { night, theme, setTheme } = useNightMode();
  const online = useOnline();
  const [toasts] = useState(() => new ToastStore());
  const restaurant = selectedRestaurant(session);

  useShellTasks("waiter", session, {
    notify: toasts.push,
    currentSection: () => "tracking",
    openSection: () => {},
  });

  const Tracking = sectionViews.tracking;
  const scope = useMemo(
    () => (restaurant ? { restaurantId: restaurant.id, branchId: session.selection?.branchId ?? null } : null),
    [restaurant?.id, session.selection?.branchId],
  );
  return (
    <div className={`vp-shell vp-waiter-shell${night ? " vp-night" : ""}`}>
      <StaffPinGate key={restaurant?.id ?? ""} restaurantId={restaurant?.id ?? null} backLabel="Çıkış" onBack={onLogout}>
        {(operator, lock) =>
          Tracking && restaurant ? (
            <Tracking
              night={night}
              session={session}
              restaurant={restaurant}
              scope={scope ?? { restaurantId: restaurant.id, branchId: null }}
              branchName={branchNameOf(session)}
              online={online}
              embedded
              onBack={onLogout}
              onLogout={onLogout}
              operator={operator}
              onLock={lock}
              theme={theme}
              onThemeChange={setTheme}
            />
          ) : (
            <SectionPlaceholder title="Masa Takibi" onBack={onLogout} backLabel="Çıkış" />
          )
        }
      </StaffPinGate>
      <SyncStatusBadge scope={scope} online={online} />
      <ToastStack store={toasts} />
    </div>
  );
}
