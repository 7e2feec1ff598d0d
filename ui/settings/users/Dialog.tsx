import { useEffect, type ReactNode } from "react";

/** A modal box; Escape or a click outside closes it (only the topmost one listens). */
export function Dialog({ title, onClose, active = true, children }: { title: string; onClose(): void; active?: boolean; children: ReactNode }) {
  useEffect(() => {
    if (!active) return;
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Escape") onClose();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [active, onClose]);
  return (
    <div className="vp-users-backdrop" onMouseDown={(e) => e.target === e.currentTarget && active && onClose()}>
      <div className="vp-users-dialog" role="dialog" aria-modal="true" aria-label={title}>
        <h3>{title}</h3>
        {children}
      </div>
    </div>
  );
}
