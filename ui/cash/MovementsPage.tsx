// "Nakit Giriş / Çıkış": cash put in or taken out, confirmed with a staff PIN.
import { useEffect, useState } from "react";
import { newId } from "../core/device";
import { verifyStaffPin } from "../core/staffPin";
import { recordCashMovement } from "./cashApi";
import { CashPinDialog } from "./CashPinDialog";
import { amountToMinor, formatMinor, normaliseAmountText } from "../core/money";
import { INVALID_AMOUNT_TEXT, localClock, localDate } from "./records";
import { useCashState } from "./useCashState";

const OPEN_PAGE = "Kasa Açılış / Kapanış";

/** Today's calendar date, checked again every minute. */
function useToday(): string {
  const [today, setToday] = useState(() => localDate(new Date()));
  useEffect(() => {
    const timer = setInterval(() => setToday(localDate(new Date())), 60_000);
    return () => clearInterval(timer);
  }, []);
  return today;
}

export function MovementsPage({ restaurantId }: { restaurantId: string }) {
  const { state, loaded, error, setState } = useCashState(restaurantId);
  const today = useToday();
  const [direction, setDirection] = useState<"IN" | "OUT">("IN");
  const [amount, setAmount] = useState("");
  const [description, setDescription] = useState("");
  const [problem, setProblem] = useState<string | null>(null);
  const [pin, setPin] = useState(false);
  const [done, setDone] = useState<string | null>(null);

  useEffect(() => {
    if (!done) return;
    const timer = setTimeout(() => setDone(null), 1400);
    return () => clearTimeout(timer);
  }, [done]);

  const head = (
    <header className="vp-cash-head">
      <h2>Nakit Giriş / Çıkış</h2>
      <p>Kasaya nakit koyun veya kasadan nakit alın. İşlem yönetici/kasiyer PIN'i ile onaylanır.</p>
    </header>
  );
  if (error && !state) return <section className="vp-cash-page">{head}<p className="vp-cash-error" role="alert">{error}</p></section>;
  if (!state) return <section className="vp-cash-page">{head}<p>Yükleniyor…</p></section>;
  const session = state.session;
  if (!session) {
    return (
      <section className="vp-cash-page">
        {head}
        {error ? <p className="vp-cash-error" role="alert">{error}</p> : null}
        {state.rules?.registerActive === false ? (
          <div className="vp-cash-card">
            <h3>Kasa özelliği kapalı</h3>
            <p className="vp-cash-hint">Açmak için "Kasa Ayarları &gt; Genel Ayarlar" altında "Kasa özelliği açık" seçeneğini açın.</p>
          </div>
        ) : (
          <div className="vp-cash-card">
            <h3>Kasa kapalı</h3>
            <p>Nakit giriş/çıkış için önce "{OPEN_PAGE}" sayfasından kasayı açın.</p>
          </div>
        )}
      </section>
    );
  }

  const todays = session.movements.filter((m) => m.createdAt !== "" && localDate(new Date(m.createdAt)) === today);
  const inToday = todays.filter((m) => m.direction === "IN").reduce((s, m) => s + m.amountMinor, 0);
  const outToday = todays.filter((m) => m.direction === "OUT").reduce((s, m) => s + m.amountMinor, 0);
  const required = state.rules?.requireMovementDescription !== false;
  const label = direction === "IN" ? "Nakit Girişi" : "Nakit Çıkışı";

  const save = () => {
    const minor = amountToMinor(amount);
    if (minor === null || minor <= 0) return setProblem(INVALID_AMOUNT_TEXT);
    if (required && description.trim() === "") return setProblem("Açıklama zorunlu.");
    setProblem(null);
    setPin(true);
  };
  const confirm = async (digits: string) => {
    await verifyStaffPin(digits, restaurantId);
    const next = await recordCashMovement(direction, normaliseAmountText(amount), description.trim(), newId());
    setState(next);
    setAmount("");
    setDescription("");
    setPin(false);
    setDone(direction === "IN" ? "Nakit girişi kaydedildi" : "Nakit çıkışı kaydedildi");
  };

  return (
    <section className="vp-cash-page">
      {head}
      {error ? <p className="vp-cash-error" role="alert">{error}</p> : null}
      {state.queued ? <p className="vp-cash-notice">İnternet gelince gönderilecek işlemler var.</p> : null}
      <div className="vp-cash-figures">
        <div className="vp-cash-figure"><span>Bugün Nakit Girişi</span><strong>{formatMinor(inToday)}</strong></div>
        <div className="vp-cash-figure"><span>Bugün Nakit Çıkışı</span><strong>{formatMinor(outToday)}</strong></div>
        <div className="vp-cash-figure"><span>Bugünkü Net</span><strong>{formatMinor(inToday - outToday)}</strong></div>
        <div className="vp-cash-figure"><span>Kasadaki Nakit</span><strong data-testid="cash-expected">{formatMinor(session.expectedMinor)}</strong></div>
      </div>
      <div className="vp-cash-card">
        <div className="vp-cash-switch" role="group">
          <button type="button" className={`vp-button${direction === "IN" ? " vp-button-primary" : ""}`} aria-pressed={direction === "IN"} onClick={() => setDirection("IN")}>
            ＋ Nakit Girişi
          </button>
          <button type="button" className={`vp-button${direction === "OUT" ? " vp-button-primary" : ""}`} aria-pressed={direction === "OUT"} onClick={() => setDirection("OUT")}>
            － Nakit Çıkışı
          </button>
        </div>
        <label className="vp-cash-field">
          Tutar (₺)
          <input className="vp-input" inputMode="decimal" placeholder="0,00" value={amount} onChange={(e) => setAmount(e.target.value)} />
        </label>
        <label className="vp-cash-field">
          Açıklama {required ? "(zorunlu)" : "(isteğe bağlı)"}
          <input className="vp-input" placeholder="Örn. bozuk para ekle, tedarikçi ödemesi" value={description} onChange={(e) => setDescription(e.target.value)} />
        </label>
        {problem ? <p className="vp-cash-error" role="alert">{problem}</p> : null}
        <button type="button" className="vp-button vp-button-primary" disabled={!loaded && !state} onClick={save}>
          {direction === "IN" ? "Girişi Kaydet" : "Çıkışı Kaydet"}
        </button>
      </div>
      {done ? <p className="vp-cash-message" role="status">{done}</p> : null}
      <div className="vp-cash-card">
        <h3>Bugünkü Nakit Hareketleri <small>{todays.length} hareket</small></h3>
        {todays.length === 0 ? (
          <p>Bugün henüz nakit giriş/çıkış yapılmadı.</p>
        ) : (
          <table className="vp-cash-table">
            <thead>
              <tr><th>Saat</th><th>İşlem</th><th>Açıklama</th><th>Kullanıcı</th><th>Tutar</th></tr>
            </thead>
            <tbody>
              {[...todays].reverse().map((m) => (
                <tr key={m.id}>
                  <td>{localClock(m.createdAt)}</td>
                  <td>{m.direction === "IN" ? "Giriş" : "Çıkış"}</td>
                  <td>{m.description || "—"}</td>
                  <td>{m.createdByName}</td>
                  <td>{`${m.direction === "IN" ? "+ " : "− "}${formatMinor(m.amountMinor)}`}</td>
                </tr>
              ))}
            </tbody>
          </table>
        )}
      </div>
      {pin ? (
        <CashPinDialog
          title={`${label} · PIN`}
          text={`${formatMinor(amountToMinor(amount) ?? 0)} işlemi onaylamak için 4 haneli PIN girin.`}
          cancelInPad
          onPin={confirm}
          onClose={() => setPin(false)}
        />
      ) : null}
    </section>
  );
}
