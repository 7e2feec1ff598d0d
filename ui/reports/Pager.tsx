import type { PageView } from "./pager";

interface PagerProps {
  view: PageView<unknown>;
  sizes: readonly number[];
  size: number;
  sizeLabel?: string;
  sizeText?: (size: number) => string;
  footer: string;
  onPage(page: number): void;
  onSize(size: number): void;
}

export function Pager({ view, sizes, size, sizeLabel = "Sayfa başına kayıt", sizeText = String, footer, onPage, onSize }: PagerProps) {
  return (
    <div className="vp-pager">
      <span>{footer}</span>
      <label className="vp-report-field">
        {sizeLabel}
        <select aria-label={sizeLabel} value={size} onChange={(e) => onSize(Number(e.target.value))}>
          {sizes.map((s) => (
            <option key={s} value={s}>
              {sizeText(s)}
            </option>
          ))}
        </select>
      </label>
      <div className="vp-pager-pages">
        <button type="button" className="vp-button" aria-label="Önceki sayfa" disabled={view.page <= 1} onClick={() => onPage(view.page - 1)}>
          ‹
        </button>
        {view.buttons.map((p) => (
          <button key={p} type="button" className="vp-button" aria-current={p === view.page ? "page" : undefined} onClick={() => onPage(p)}>
            {p}
          </button>
        ))}
        <button type="button" className="vp-button" aria-label="Sonraki sayfa" disabled={view.page >= view.pages} onClick={() => onPage(view.page + 1)}>
          ›
        </button>
      </div>
    </div>
  );
}
