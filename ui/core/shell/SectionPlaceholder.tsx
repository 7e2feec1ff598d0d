import "./shell.css";

/** The page of a section whose screen is not part of this build yet. */
export function SectionPlaceholder({ title, onBack, backLabel = "Ana Menü" }: { title: string; onBack(): void; backLabel?: string }) {
  return (
    <div className="vp-section-page">
      <header className="vp-section-header">
        <button type="button" className="vp-button" onClick={onBack}>
          ← {backLabel}
        </button>
        <h1 className="vp-section-title">{title}</h1>
      </header>
      <p className="vp-section-empty">Bu bölüm henüz hazır değil.</p>
    </div>
  );
}
