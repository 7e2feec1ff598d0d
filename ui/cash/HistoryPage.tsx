// "Kasa Geçmişi": closed sessions of a date range with their differences.
import { useEffect, useState } from "react";
import { loadCashHistory } from "./cashApi";
import { formatMinor } from "../core/money";
import { formatSignedMinor, localClock, localDate, shortDateTime } from "./records";
import { sessionStatus, STATUS_LABELS, type CashHistory, type SessionStatus } from "./settingsRecords";
import { errorText } from "./useCashState";

export const RANGE_ERROR_TEXT = "Başlangıç tarihi bitişten sonra olamaz.";
const QUICK: Array<[number, string]> = [
  [6, "Son 7 Gün"],
  [29, "Son 30 Gün"],
  [89, "Son 90 Gün"],
];

function daysBefore(today: Date, days: number): string {
  return localDate(new Date(today.getFullYear(), today.getMonth(), today.getDate() - days));
}

function longDate(iso: string): string {
  const d = new Date(iso);
  return Number.isNaN(d.getTime()) ? "—" : d.toLocaleDateString("tr-TR", { day: "numeric", month: "long", year: "numeric" });
}

export function HistoryPage({ onOpenLedger }: { onOpenLedger(sessionId: string): void }) {
  const [range, setRange] = useState(() => ({ from: daysBefore(new Date(), 29), to: localDate(new Date()) }));
  const [history, setHistory] = useState<CashHistory | null>(null);
  const [loading, setLoading] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [status, setStatus] = useState<SessionStatus | "all">("all");
  const [search, setSearch] = useState("");
  const [selected, setSelected] = useState<string | null>(null);
  const rangeError = range.from === "" || range.to === "" || range.from > range.to ? RANGE_ERROR_TEXT : null;

  useEffect(() => {
    if (rangeError) return;
    let cancelled = false;
    setLoading(true);
    setError(null);
    loadCashHistory(range.from, range.to).then(
      (answer) => {
        if (cancelled) return;
        setHistory(answer);
        setLoading(false);
        setSelected((previous) => (answer.sessions.some((s) => s.id === previous) ? previous : (answer.sessions[0]?.id ?? null)));
      },
      (e: unknown) => {
        if (cancelled) return;
        setLoading(false);
        setError(errorText(e, "Kasa geçmişi okunamadı."));
      },
    );
    return () => {
      cancelled = true;
    };
  }, [range.from, range.to, rangeError]);

  const today = localDate(new Date());
  const needle = search.trim().toLocaleLowerCase("tr-TR");
  const rows = (history?.sessions ?? [])
    .filter((s) => status === "all" || sessionStatus(s) === status)
    .filter((s) => needle === "" || `${s.openedBy} ${s.closedBy}`.toLocaleLowerCase("tr-TR").includes(needle));
  const shown = rows.find((s) => s.id === selected) ?? rows[0] ?? null;
  const summary = history?.summary ?? { total: 0, balanced: 0, shortage: 0, surplus: 0 };

  return (
    <section className="vp-cash-page">
      <header className="vp-cash-head">
        <h2>Kasa Geçmişi</h2>
        <p>Kapanmış kasa oturumları ve kasa farkları.</p>
      </header>
      <div className="vp-cash-filters">
        {QUICK.map(([days, label]) => {
          const chosen = range.to === today && range.from === daysBefore(new Date(), days);
          return (
            <button key={label} type="button" className={`vp-button${chosen ? " vp-button-primary" : ""}`} aria-pressed={chosen} onClick={() => setRange({ from: daysBefore(new Date(), days), to: today })}>
              {label}
            </button>
          );
        })}
        <label className="vp-cash-field">
          Başlangıç
          <input className="vp-input" type="date" value={range.from} max={range.to || undefined} onChange={(e) => setRange({ ...range, from: e.target.value })} />
        </label>
        <label className="vp-cash-field">
          Bitiş
          <input className="vp-input" type="date" value={range.to} min={range.from || undefined} onChange={(e) => setRange({ ...range, to: e.target.value })} />
        </label>
      </div>
      {rangeError ? <p className="vp-cash-error" role="alert">{rangeError}</p> : null}
      {error ? <p className="vp-cash-error" role="alert">{error}</p> : null}
      <div className="vp-cash-figures">
        <div className="vp-cash-figure"><span>Toplam Kasa</span><strong>{summary.total}</strong></div>
        <div className="vp-cash-figure"><span>Farksız Kapanış</span><strong>{summary.balanced}</strong></div>
        <div className="vp-cash-figure"><span>Eksik Kapanış</span><strong>{summary.shortage}</strong></div>
        <div className="vp-cash-figure"><span>Fazla Kapanış</span><strong>{summary.surplus}</strong></div>
      </div>
      <div className="vp-cash-filters">
        {(["all", "balanced", "shortage", "surplus"] as const).map((id) => (
          <button key={id} type="button" className={`vp-button${status === id ? " vp-button-primary" : ""}`} aria-pressed={status === id} onClick={() => setStatus(id)}>
            {id === "all" ? "Tümü" : STATUS_LABELS[id]}
          </button>
        ))}
        <input className="vp-input" placeholder="Kullanıcı ara" aria-label="Kullanıcı ara" value={search} onChange={(e) => setSearch(e.target.value)} />
      </div>
      <div className="vp-cash-card">
        <h3>Kapanmış Kasalar <small>{rows.length} kayıt</small></h3>
        {loading ? <p>Yükleniyor…</p> : null}
        {!loading && rows.length === 0 ? <p>Seçtiğiniz filtrelere uygun kapanmış kasa bulunamadı.</p> : null}
        {rows.length > 0 ? (
          <table className="vp-cash-table">
            <thead>
              <tr><th>Tarih</th><th>Kasayı Açan</th><th>Kasayı Kapatan</th><th>Açılış / Kapanış</th><th>Beklenen</th><th>Sayılan</th><th>Fark</th><th>Durum</th></tr>
            </thead>
            <tbody>
              {rows.map((s) => (
                <tr key={s.id} aria-selected={s.id === shown?.id} className={s.id === shown?.id ? "vp-cash-row-selected" : undefined} onClick={() => setSelected(s.id)}>
                  <td>{longDate(s.openedAt)}</td>
                  <td>{s.openedBy}</td>
                  <td>{s.closedBy}</td>
                  <td>{`${localClock(s.openedAt)} / ${localClock(s.closedAt)}`}</td>
                  <td>{formatMinor(s.expectedMinor)}</td>
                  <td>{formatMinor(s.countedMinor)}</td>
                  <td>{formatSignedMinor(s.differenceMinor)}</td>
                  <td>{STATUS_LABELS[sessionStatus(s)]}</td>
                </tr>
              ))}
            </tbody>
          </table>
        ) : null}
      </div>
      {shown ? (
        <div className="vp-cash-card" aria-label="Kasa Detayı">
          <h3>{longDate(shown.openedAt)} — Kasa Detayı</h3>
          <p>
            Açılış nakdi {formatMinor(shown.openingMinor)} · Açılış {shortDateTime(shown.openedAt)} · Kapanış {shortDateTime(shown.closedAt)}
          </p>
          <p>
            Kasa Farkı: <strong>{formatSignedMinor(shown.differenceMinor)}</strong>
          </p>
          <p>
            Fark Açıklaması: {shown.differenceMinor === 0 ? "Kasa farkı bulunmuyor." : shown.differenceNote || "Açıklama bulunamadı."}
          </p>
          <button type="button" className="vp-button" onClick={() => onOpenLedger(shown.id)}>
            Kasa Hareketlerini Gör
          </button>
        </div>
      ) : null}
    </section>
  );
}
