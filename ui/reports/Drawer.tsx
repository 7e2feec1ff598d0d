import { useEffect, type ReactNode } from "react";

interface DrawerProps {
  title: string;
  closeLabel: string;
  onClose(): void;
  children: ReactNode;
  footer?: ReactNode;
}

/** A side panel over the report; Escape, the backdrop and the close button close it. */
export function Drawer({ title, closeLabel, onClose, children, footer }: DrawerProps) {
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Escape") onClose();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [onClose]);
  return (
    <>
      <div className="vp-drawer-backdrop" data-testid="drawer-backdrop" onClick={onClose} />
      <aside className="vp-drawer" role="dialog" aria-label={title}>
        <div className="vp-drawer-head">
          <h3>{title}</h3>
          <button type="button" className="vp-button" aria-label={closeLabel} onClick={onClose}>
            ✕
          </button>
        </div>
        {children}
        {footer}
      </aside>
    </>
  );
}
