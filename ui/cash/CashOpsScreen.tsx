// "Kasa İşlemleri": the cash register's side menu and its six pages, behind the staff PIN lock.
import { useCallback, useRef, useState } from "react";
import { ConfirmDialog } from "../core/dialog/Dialog";
import type { SectionProps } from "../core/shell/sections";
import { HistoryPage } from "./HistoryPage";
import { InterimCountPage } from "./InterimCountPage";
import { LedgerPage } from "./LedgerPage";
import { MovementsPage } from "./MovementsPage";
import { OpenClosePage } from "./OpenClosePage";
import { SettingsPage } from "./SettingsPage";
import "./cash.css";

const PAGES = ["Kasa Açılış / Kapanış", "Nakit Giriş / Çıkış", "Ara Kasa Sayımı", "Kasa Hareketleri", "Kasa Geçmişi", "Kasa Ayarları"] as const;
type Page = (typeof PAGES)[number];
type Target = { page: Page; ledgerSession: string | null } | "home";

export function CashOpsScreen({ restaurant, onBack }: SectionProps) {
  const [page, setPage] = useState<Page>(PAGES[0]);
  const [ledgerSession, setLedgerSession] = useState<string | null>(null);
  const [leaving, setLeaving] = useState<Target | null>(null);
  const dirty = useRef(false);
  const onDirtyChange = useCallback((value: boolean) => {
    dirty.current = value;
  }, []);

  const go = (target: Target) => {
    if (page === "Kasa Ayarları" && dirty.current) return setLeaving(target);
    if (target === "home") return onBack();
    setPage(target.page);
    setLedgerSession(target.ledgerSession);
  };

  let content;
  switch (page) {
    case "Kasa Açılış / Kapanış":
      content = <OpenClosePage restaurantId={restaurant.id} />;
      break;
    case "Nakit Giriş / Çıkış":
      content = <MovementsPage restaurantId={restaurant.id} />;
      break;
    case "Ara Kasa Sayımı":
      content = <InterimCountPage restaurantId={restaurant.id} />;
      break;
    case "Kasa Hareketleri":
      content = <LedgerPage sessionId={ledgerSession} />;
      break;
    case "Kasa Geçmişi":
      content = <HistoryPage onOpenLedger={(id) => go({ page: "Kasa Hareketleri", ledgerSession: id })} />;
      break;
    case "Kasa Ayarları":
      content = <SettingsPage onDirtyChange={onDirtyChange} />;
      break;
  }

  return (
    <div className="vp-cash">
      <nav className="vp-cash-menu" aria-label="Kasa İşlemleri">
        <button type="button" className="vp-button" onClick={() => go("home")}>
          ← Ana Menü
        </button>
        {PAGES.map((p) => (
          <button
            key={p}
            type="button"
            className={`vp-cash-link${p === page ? " vp-cash-link-active" : ""}`}
            aria-current={p === page ? "page" : undefined}
            onClick={() => go({ page: p, ledgerSession: null })}
          >
            {p}
          </button>
        ))}
      </nav>
      <main className="vp-cash-main">{content}</main>
      {leaving ? (
        <ConfirmDialog
          title="Kaydedilmemiş değişiklik"
          text="Kaydedilmemiş kasa ayarları var. Ayrılmak istiyor musunuz?"
          confirmLabel="Ayrıl"
          onCancel={() => setLeaving(null)}
          onConfirm={() => {
            const target = leaving;
            setLeaving(null);
            dirty.current = false;
            if (target === "home") onBack();
            else {
              setPage(target.page);
              setLedgerSession(target.ledgerSession);
            }
          }}
        />
      ) : null}
    </div>
  );
}
