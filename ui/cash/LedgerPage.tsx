// "Kasa Hareketleri": the ledger of the open session or of a chosen past one.
import { useEffect, useState } from "react";
import { loadCashLedger } from "./cashApi";
import { formatMinor } from "../core/money";
import { formatSignedMinor, localClock, localDate } from "./records";
import { LEDGER_LABELS, type CashLedger, type LedgerType } from "./settingsRecords";
import { errorText } from "./useCashState";

const TYPE_FILTERS: Array<[LedgerType | "all", string]> = [
  ["all", "Tümü"],
  ["sale", "Nakit Satış"],
  ["cash-in", "Nakit Girişi"],
  ["cash-out", "Nakit Çıkışı"],
  ["refund", "Nakit İade"],
];

export function LedgerPage({ sessionId }: { sessionId: string | null }) {
  const [ledger, setLedger] = useState<CashLedger | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [search, setSearch] = useState("");
  const [day, setDay] = useState("");
  const [type, setType] = useState<LedgerType | "all">("all");

  useEffect(() => {
    let cancelled = false;
    setLedger(null);
    setError(null);
    setSearch("");
    setDay("");
    setType("all");
    loadCashLedger(sessionId).then(
      (answer) => !cancelled && setLedger(answer),
      (e: unknown) => !cancelled && setError(errorText(e, "Kasa hareketleri okunamadı.")),
    );
    return () => {
      cancelled = true;
    };
  }, [sessionId]);

  const needle = search.trim().toLocaleLowerCase("tr-TR");
  const rows = (ledger?.entries ?? [])
    .filter((e) => type === "all" || e.type === type)
    .filter((e) => day === "" || (e.createdAt !== "" && localDate(new Date(e.createdAt)) === day))
    .filter((e) => needle === "" || `${LEDGER_LABELS[e.type]} ${e.description} ${e.user}`.toLocaleLowerCase("tr-TR").includes(needle))
    .reverse();
  const figures: Array<[string, number]> = [
    ["Açılış Nakdi", ledger?.openingMinor ?? 0],
    ["Nakit Satışlar", ledger?.salesMinor ?? 0],
    ["Nakit Girişleri", ledger?.inMinor ?? 0],
    ["Nakit Çıkışları", ledger?.outMinor ?? 0],
  ];

  return (
    <section className="vp-cash-page">
      <header className="vp-cash-head">
        <h2>Kasa Hareketleri</h2>
      </header>
      {error ? <p className="vp-cash-error" role="alert">{error}</p> : null}
      {!ledger && !error ? <p>Yükleniyor.</p> : null}
      <div className="vp-cash-figures">
        {figures.map(([label, value]) => (
          <div className="vp-cash-figure" key={label}>
            <span>{label}</span>
            <strong>{formatMinor(value)}</strong>
          </div>
        ))}
      </div>
      <div className="vp-cash-card">
        <h3>
          Tüm Kasa Hareketleri{" "}
          {ledger?.status ? <span className="vp-cash-chip">{ledger.status === "OPEN" ? "Kasa Açık" : "Kasa Kapalı"}</span> : null}
        </h3>
        <div className="vp-cash-filters">
          <input className="vp-input" placeholder="İşlem veya açıklama ara..." value={search} onChange={(e) => setSearch(e.target.value)} />
          <input className="vp-input" type="date" aria-label="Tarih" value={day} onChange={(e) => setDay(e.target.value)} />
          {TYPE_FILTERS.map(([id, label]) => (
            <button key={id} type="button" className={`vp-button${type === id ? " vp-button-primary" : ""}`} aria-pressed={type === id} onClick={() => setType(id)}>
              {label}
            </button>
          ))}
        </div>
        {ledger && rows.length === 0 ? (
          <p>{ledger.sessionId ? "Seçtiğiniz filtrelere uygun kasa hareketi bulunamadı." : "Açık kasa bulunmuyor."}</p>
        ) : rows.length > 0 ? (
          <table className="vp-cash-table">
            <thead>
              <tr><th>Saat</th><th>İşlem Türü</th><th>Açıklama / Referans</th><th>Kullanıcı</th><th>Tutar</th><th>Kasa Bakiyesi</th></tr>
            </thead>
            <tbody>
              {rows.map((e) => (
                <tr key={e.id}>
                  <td>{localClock(e.createdAt)}</td>
                  <td>{LEDGER_LABELS[e.type]}</td>
                  <td>{e.description}</td>
                  <td>{e.user}</td>
                  <td>{formatSignedMinor(e.amountMinor)}</td>
                  <td>{formatMinor(e.balanceMinor)}</td>
                </tr>
              ))}
            </tbody>
          </table>
        ) : null}
        <p className="vp-cash-footer">
          Güncel Kasa Nakdi: <strong>{formatMinor(ledger?.balanceMinor ?? 0)}</strong>
        </p>
      </div>
    </section>
  );
}
