import { useState } from "react";
import type { SectionProps } from "../core/shell/sections";
import { ownerOnly, StaffPinLock, useOperatorGrant, type StaffOperator } from "../core/staffPin";
import type { ThemeSettings } from "../core/theme";
import { ownerPinNeeded, SETTINGS_SECTIONS, settingsViews, type SettingsSectionId } from "./settingsSections";
import "./settings.css";

export interface SettingsMenuProps extends SectionProps {
  theme: ThemeSettings;
  onThemeChange(next: ThemeSettings): void;
}

export function SettingsMenu({ theme, onThemeChange, onBack, ...section }: SettingsMenuProps) {
  const [current, setCurrent] = useState<SettingsSectionId>("appearance");
  // The owner's unlock holds only for the guarded sub-section it opened; leaving forgets it.
  const [unlocked, setUnlocked] = useState<{ id: SettingsSectionId; operator: StaffOperator } | null>(null);
  const entry = SETTINGS_SECTIONS.find((s) => s.id === current) ?? SETTINGS_SECTIONS[0];
  const openedBy = unlocked?.id === entry.id ? unlocked.operator : null;
  useOperatorGrant(openedBy);
  const open = (id: SettingsSectionId) => {
    setCurrent(id);
    setUnlocked(null);
  };
  const toAppearance = () => open("appearance");
  const View = settingsViews[entry.id];

  let content: React.ReactNode;
  if (ownerPinNeeded(entry, section.restaurant.roleCode) && !openedBy) {
    content = (
      <StaffPinLock
        key={entry.id}
        restaurantId={section.scope.restaurantId || null}
        title={entry.label}
        validate={ownerOnly}
        showBackground={false}
        onBack={toAppearance}
        onUnlock={(operator) => setUnlocked({ id: entry.id, operator })}
      />
    );
  } else if (View) {
    content = <View {...section} theme={theme} onThemeChange={onThemeChange} onBack={toAppearance} />;
  } else {
    content = (
      <div className="vp-settings-placeholder">
        <h2>{entry.label}</h2>
        <p>Bu bölüm henüz hazır değil.</p>
      </div>
    );
  }

  return (
    <div className="vp-settings">
      <nav className="vp-settings-nav" aria-label="Ayarlar">
        {SETTINGS_SECTIONS.map((s) => (
          <button
            key={s.id}
            type="button"
            className={`vp-settings-link${s.id === entry.id ? " vp-settings-link-active" : ""}`}
            aria-current={s.id === entry.id ? "page" : undefined}
            onClick={() => open(s.id)}
          >
            {s.label}
            {ownerPinNeeded(s, section.restaurant.roleCode) ? <LockIcon /> : null}
          </button>
        ))}
        <button type="button" className="vp-button vp-settings-home" onClick={onBack}>
          Ana Menü
        </button>
      </nav>
      <section className="vp-settings-content">{content}</section>
    </div>
  );
}

function LockIcon() {
  return (
    <svg className="vp-settings-lock" viewBox="0 0 16 16" width="14" height="14" aria-hidden="true">
      <rect x="3" y="7" width="10" height="7" rx="1.5" fill="currentColor" />
      <path d="M5 7V5a3 3 0 0 1 6 0v2" fill="none" stroke="currentColor" strokeWidth="1.6" />
    </svg>
  );
}
