import { useMemo, useRef, useState } from "react";
import { useOnline } from "../online";
import { PICTURES } from "../pictures";
import { selectedRestaurant, type BusinessSession } from "../session";
import { ToastStack, ToastStore } from "../toasts";
import { PrintErrorAlert } from "./PrintErrorAlert";
import { StaffPinGate } from "../staffPin";
import { SectionPlaceholder } from "./SectionPlaceholder";
import { SyncStatusBadge } from "./SyncStatusBadge";
import {
  OFFLINE_BANNER_TEXT,
  ONLINE_SECTIONS,
  PIN_SECTIONS,
  SECTION_LABELS,
  TILE_ROWS,
  sectionViews,
  type SectionId,
  type SectionProps,
} from "./sections";
import { branchNameOf, useNightMode, useShellTasks } from "./useShellBasics";
import "./shell.css";

export interface MainShellProps {
  session: BusinessSession;
  onLogout(): void;
}

type Current = "home" | SectionId;

export function MainShell({ session, onLogout }: MainShellProps) {
  const [section, setSection] = useState<Current>("home");
  const sectionRef = useRef<Current>(section);
  sectionRef.current = section;
  const { night, theme, setTheme } = useNightMode();
  const online = useOnline();
  const [toasts] = useState(() => new ToastStore());
  const restaurant = selectedRestaurant(session);
  const branchName = branchNameOf(session);

  useShellTasks("main", session, {
    notify: toasts.push,
    currentSection: () => sectionRef.current,
    openSection: (id) => {
      if (id === "home" || id in SECTION_LABELS) setSection(id as Current);
    },
  });

  const goHome = () => setSection("home");
  const scope = useMemo(
    () => ({ restaurantId: restaurant?.id ?? "", branchId: session.selection?.branchId ?? null }),
    [restaurant?.id, session.selection?.branchId],
  );

  let content: React.ReactNode;
  if (section === "home" || !restaurant) {
    content = (
      <HomeScreen session={session} branchName={branchName} online={online} onOpen={setSection} onLogout={onLogout} />
    );
  } else {
    const props: SectionProps = {
      night,
      session,
      restaurant,
      scope,
      branchName,
      online,
      onBack: goHome,
      theme,
      onThemeChange: setTheme,
    };
    const View = sectionViews[section];
    const lockTitle = PIN_SECTIONS[section];
    if (!View) content = <SectionPlaceholder title={SECTION_LABELS[section]} onBack={goHome} />;
    else if (lockTitle !== undefined)
      content = (
        <StaffPinGate key={`${restaurant.id}:${section}`} restaurantId={restaurant.id} title={lockTitle} onBack={goHome}>
          {(operator, lock) => <View {...props} operator={operator} onLock={lock} />}
        </StaffPinGate>
      );
    else content = <View {...props} />;
  }

  return (
    <div className={`vp-shell${night ? " vp-night" : ""}`}>
      {!online && section !== "home" && ONLINE_SECTIONS.has(section) ? (
        <div className="vp-offline-banner" role="status">
          {OFFLINE_BANNER_TEXT}
        </div>
      ) : null}
      {content}
      {section === "home" ? <SyncStatusBadge scope={restaurant ? scope : null} online={online} /> : null}
      <ToastStack
        store={toasts}
        onOpen={(toast) => {
          if (toast.target !== "none") setSection(toast.target === "qr" ? "qr" : "package");
        }}
      />
      <PrintErrorAlert />
    </div>
  );
}

interface HomeScreenProps {
  session: BusinessSession;
  branchName: string;
  online: boolean;
  onOpen(section: SectionId): void;
  onLogout(): void;
}

function HomeScreen({ session, branchName, online, onOpen, onLogout }: HomeScreenProps) {
  const restaurant = selectedRestaurant(session);
  const rows: Array<[string, string]> = [
    ["Şube adı", branchName],
    ["Restoran Id", restaurant?.code || "—"],
    ["Kullanıcı", session.profileName],
    ["Görev", restaurant?.role || "Kullanıcı"],
  ];
  return (
    <div className="vp-home">
      <aside className="vp-info-card">
        <img className="vp-info-banner" src={PICTURES.restaurantBanner} alt="" />
        <div className="vp-info-body">
          <div className="vp-info-label">Restoran</div>
          <div className="vp-info-name">{restaurant?.name || "Restoran"}</div>
          <dl className="vp-info-rows">
            {rows.map(([label, value]) => (
              <div className="vp-info-row" key={label}>
                <dt>{label}</dt>
                <dd>{value}</dd>
              </div>
            ))}
            <div className="vp-info-row">
              <dt>Sistem Durumu</dt>
              <dd className={online ? "vp-status-ok" : "vp-status-off"}>{online ? "Bağlantı Kuruldu" : "Bağlantı Başarısız"}</dd>
            </div>
          </dl>
          <button type="button" className="vp-button vp-logout" onClick={onLogout}>
            Çıkış
          </button>
        </div>
      </aside>
      <main className="vp-tiles">
        <button type="button" className="vp-wide-tile" onClick={() => onOpen("cashOps")}>
          <span className="vp-tile-label">Kasa İşlemleri</span>
          <span className="vp-tile-sub">Kasa Açılış / Kapanış</span>
        </button>
        {TILE_ROWS.map((row, rowIndex) => (
          <div className={`vp-tile-row${rowIndex === 0 ? " vp-tile-row-large" : ""}`} key={rowIndex}>
            {row.map((id, i) =>
              id ? (
                <button type="button" className="vp-tile" key={id} onClick={() => onOpen(id)}>
                  <span className="vp-tile-label">{SECTION_LABELS[id]}</span>
                </button>
              ) : (
                <div className="vp-tile vp-tile-empty" aria-hidden="true" key={`empty-${i}`} />
              ),
            )}
          </div>
        ))}
      </main>
    </div>
  );
}
