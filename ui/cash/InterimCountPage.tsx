// "Ara Kasa Sayımı": counting the drawer without closing it; needs the server.
import { useEffect, useState } from "react";
import { newId } from "../core/device";
import { verifyStaffPin } from "../core/staffPin";
import { loadCashState, loadInterimCounts, saveInterimCount } from "./cashApi";
import { CashPinDialog } from "./CashPinDialog";
import { amountToMinor, formatMinor, normaliseAmountText } from "../core/money";
import { formatSignedMinor, INVALID_AMOUNT_TEXT, localClock, READ_FAILED_TEXT, type CashState, type InterimCount } from "./records";
import { errorText } from "./useCashState";

export function InterimCountPage({ restaurantId }: { restaurantId: string }) {
  const [state, setState] = useState<CashState | null>(null);
  const [counts, setCounts] = useState<InterimCount[]>([]);
  const [allowed, setAllowed] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [counted, setCounted] = useState("");
  const [note, setNote] = useState("");
  const [problem, setProblem] = useState<string | null>(null);
  const [pin, setPin] = useState(false);
  const [done, setDone] = useState(false);

  useEffect(() => {
    let cancelled = false;
    Promise.all([loadCashState(), loadInterimCounts()]).then(
      ([cash, list]) => {
        if (cancelled) return;
        setState(cash);
        setCounts(list.counts);
        setAllowed(list.allowed);
      },
      (e: unknown) => !cancelled && setError(errorText(e, READ_FAILED_TEXT)),
    );
    return () => {
      cancelled = true;
    };
  }, []);

  useEffect(() => {
    if (!done) return;
    const timer = setTimeout(() => setDone(false), 2200);
    return () => clearTimeout(timer);
  }, [done]);

  const head = (
    <header className="vp-cash-head">
      <h2>Ara Kasa Sayımı</h2>
      <p>Kasayı kapatmadan çekmecedeki nakdi sayıp beklenenle karşılaştırın. Kasa bakiyesi değişmez.</p>
    </header>
  );
  if (error) return <section className="vp-cash-page">{head}<p className="vp-cash-error" role="alert">{error}</p></section>;
  if (!state) return <section className="vp-cash-page">{head}<p>Yükleniyor…</p></section>;
  const session = state.session;
  if (!session)
    return (
      <section className="vp-cash-page">
        {head}
        <div className="vp-cash-card">
          {state.rules?.registerActive === false ? <h3>Kasa özelliği kapalı</h3> : <h3>Kasa kapalı</h3>}
          <p>Ara sayım için önce "Kasa Açılış / Kapanış" sayfasından kasayı açın.</p>
        </div>
      </section>
    );
  if (!allowed)
    return (
      <section className="vp-cash-page">
        {head}
        <div className="vp-cash-card">
          <h3>Ara kasa sayımı kapalı</h3>
          <p className="vp-cash-hint">Açmak için "Kasa Ayarları &gt; İşlem Kuralları" altında "Ara kasa sayımına izin ver" seçeneğini açın.</p>
        </div>
      </section>
    );

  const countedMinor = amountToMinor(counted);
  const difference = countedMinor === null ? null : countedMinor - session.expectedMinor;
  const noteRequired = difference !== null && difference !== 0 && state.rules?.requireDifferenceNote !== false;
  const save = () => {
    if (countedMinor === null) return setProblem(INVALID_AMOUNT_TEXT);
    if (noteRequired && note.trim() === "") return setProblem("Kasa farkı var, açıklama zorunlu.");
    setProblem(null);
    setPin(true);
  };
  const confirm = async (digits: string) => {
    await verifyStaffPin(digits, restaurantId);
    setCounts(await saveInterimCount(normaliseAmountText(counted), note.trim(), newId()));
    setCounted("");
    setNote("");
    setPin(false);
    setDone(true);
  };

  return (
    <section className="vp-cash-page">
      {head}
      <div className="vp-cash-card">
        <p>
          Kasada olması gereken nakit: <strong>{formatMinor(session.expectedMinor)}</strong>
        </p>
        <p className="vp-cash-hint">
          Açılış nakdi {formatMinor(session.openingMinor)} · Nakit satışlar {formatMinor(session.salesMinor)} · Giriş / Çıkış +
          {formatMinor(session.inMinor)} / −{formatMinor(session.outMinor)}
        </p>
        <label className="vp-cash-field">
          Sayılan nakit (₺)
          <input className="vp-input" inputMode="decimal" value={counted} onChange={(e) => setCounted(e.target.value)} />
        </label>
        <label className="vp-cash-field">
          Açıklama
          <input className="vp-input" placeholder="Örn. vardiya devri öncesi sayım" value={note} onChange={(e) => setNote(e.target.value)} />
        </label>
        {difference !== null ? (
          <p>
            Fark: {formatSignedMinor(difference)} {difference === 0 ? "(kasa tam)" : difference < 0 ? "(kasada eksik)" : "(kasada fazla)"}
          </p>
        ) : null}
        {problem ? <p className="vp-cash-error" role="alert">{problem}</p> : null}
        <button type="button" className="vp-button vp-button-primary" onClick={save}>
          Sayımı Kaydet
        </button>
        {done ? <p className="vp-cash-message" role="status">Ara sayım kaydedildi</p> : null}
      </div>
      <div className="vp-cash-card">
        <h3>Bu Kasa Oturumundaki Ara Sayımlar <small>{counts.length} sayım</small></h3>
        {counts.length === 0 ? (
          <p>Bu oturumda henüz ara sayım yapılmadı.</p>
        ) : (
          <table className="vp-cash-table">
            <thead>
              <tr><th>Saat</th><th>Sayan</th><th>Beklenen</th><th>Sayılan</th><th>Fark</th><th>Açıklama</th></tr>
            </thead>
            <tbody>
              {counts.map((c) => (
                <tr key={c.id}>
                  <td>{localClock(c.createdAt)}</td>
                  <td>{c.countedBy}</td>
                  <td>{formatMinor(c.expectedMinor)}</td>
                  <td>{formatMinor(c.countedMinor)}</td>
                  <td>{formatSignedMinor(c.differenceMinor)}</td>
                  <td>{c.note || "—"}</td>
                </tr>
              ))}
            </tbody>
          </table>
        )}
      </div>
      {pin ? <CashPinDialog title="Ara Sayım · PIN" text="Sayımı kaydetmek için 4 haneli PIN girin." onPin={confirm} onClose={() => setPin(false)} /> : null}
    </section>
  );
}
