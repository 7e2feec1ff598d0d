// "Kasa Açılış / Kapanış": opening the drawer, its dashboard and the closing count.
import { useState } from "react";
import { newId } from "../core/device";
import { verifyStaffPin } from "../core/staffPin";
import { closeCash, openCash, printAfterCash } from "./cashApi";
import { CashPinDialog } from "./CashPinDialog";
import { amountToMinor, formatMinor, normaliseAmountText } from "../core/money";
import { formatSignedMinor, OPERATION_FAILED_TEXT, shortDateTime, type CashState } from "./records";
import { errorText, useCashState } from "./useCashState";

function withAlerts(text: string, state: CashState): string {
  return state.alerts && state.alerts.length > 0 ? `${text} ${state.alerts.join(" ")}` : text;
}

export function differenceWord(difference: number | null): string {
  if (difference === null) return "Tutarı girin";
  return difference === 0 ? "Kasa Denk" : difference < 0 ? "Kasa Açığı" : "Kasa Fazlası";
}

export function OpenClosePage({ restaurantId }: { restaurantId: string }) {
  const { state, loaded, error, notice, setState } = useCashState(restaurantId);
  const [amount, setAmount] = useState("");
  const [closing, setClosing] = useState(false);
  const [counted, setCounted] = useState("");
  const [note, setNote] = useState("");
  const [busy, setBusy] = useState(false);
  const [pin, setPin] = useState(false);
  const [message, setMessage] = useState<string | null>(null);

  const session = state?.session ?? null;
  const open = async () => {
    setBusy(true);
    setMessage(null);
    try {
      const next = await openCash(normaliseAmountText(amount), newId());
      setState(next);
      setAmount("");
      setMessage(withAlerts("Kasa açıldı.", next));
      void printAfterCash("open");
    } catch (e) {
      setMessage(errorText(e, OPERATION_FAILED_TEXT));
    } finally {
      setBusy(false);
    }
  };

  const close = async (digits: string) => {
    const operator = await verifyStaffPin(digits, restaurantId);
    const next = await closeCash(normaliseAmountText(counted), note.trim(), newId());
    setState(next);
    setClosing(false);
    setCounted("");
    setNote("");
    setPin(false);
    setMessage(withAlerts(`Kasa kapatıldı. Kapatan: ${operator.name}`, next));
    void printAfterCash("close");
  };

  const chip = <span className={`vp-cash-chip${session ? " vp-cash-chip-open" : ""}`}>{session ? "Kasa Açık" : "Kasa Kapalı"}</span>;
  const head = (
    <header className="vp-cash-head">
      <h2>Kasa Açılış / Kapanış</h2>
      {chip}
      {state?.queued ? <span className="vp-cash-chip vp-cash-chip-queued">İnternet gelince gönderilecek</span> : null}
    </header>
  );
  const status = (
    <>
      {error ? <p className="vp-cash-error" role="alert">{error}</p> : null}
      {notice ? <p className="vp-cash-notice" role="status">{notice}</p> : null}
      {message ? <p className="vp-cash-message" role="status">{message}</p> : null}
    </>
  );

  if (!session && state?.rules?.registerActive === false) {
    return (
      <section className="vp-cash-page">
        {head}
        {status}
        <div className="vp-cash-card">
          <h3>Kasa Özelliği Kapalı</h3>
          <p>Bu şubede kasa kullanılmıyor. Satışlar kasa açılışı beklemeden tamamlanır, nakit hareketi ve kapanış yapılmaz.</p>
          <p className="vp-cash-hint">Açmak için "Kasa Ayarları &gt; Genel Ayarlar" altında "Kasa özelliği açık" seçeneğini açın.</p>
        </div>
      </section>
    );
  }

  if (!session) {
    const opening = amountToMinor(amount);
    return (
      <section className="vp-cash-page">
        {head}
        {status}
        <div className="vp-cash-card">
          <h3>Kasa Açılışı</h3>
          <p>Satış işlemlerine devam etmek için önce kasayı açın.</p>
          <dl className="vp-cash-facts">
            <dt>Kasayı Açan</dt>
            <dd>{state?.operatorName || "—"}</dd>
            <dt>Şube</dt>
            <dd>{state?.branchName || "—"}</dd>
            <dt>Tarih ve Saat</dt>
            <dd>Açılışta kaydedilir</dd>
          </dl>
          <label className="vp-cash-field">
            Açılış Nakdi (₺)
            <input className="vp-input" inputMode="decimal" value={amount} onChange={(e) => setAmount(e.target.value)} />
          </label>
          <button type="button" className="vp-button vp-button-primary" disabled={busy || !loaded || opening === null} onClick={() => void open()}>
            Kasayı Aç
          </button>
          <p className="vp-cash-hint">Kasa açılmadan satış tahsilatı yapılamaz.</p>
        </div>
      </section>
    );
  }

  const noteRequired = state?.rules?.requireDifferenceNote !== false;
  if (closing) {
    const countedMinor = amountToMinor(counted);
    const difference = countedMinor === null ? null : countedMinor - session.expectedMinor;
    const blocked = busy || countedMinor === null || (difference !== 0 && noteRequired && note.trim() === "");
    const lines: Array<[string, string]> = [
      ["Açılış Nakdi", formatMinor(session.openingMinor)],
      ["Nakit Satışlar", formatMinor(session.salesMinor)],
      ["Nakit İadeler", `−${formatMinor(session.refundsMinor)}`],
      ["Nakit Girişleri", `+${formatMinor(session.inMinor)}`],
      ["Nakit Çıkışları", `−${formatMinor(session.outMinor)}`],
      ["Beklenen Kasa Nakdi", formatMinor(session.expectedMinor)],
    ];
    return (
      <section className="vp-cash-page">
        {head}
        {status}
        <div className="vp-cash-card">
          <h3>Kasa Kapanışı</h3>
          <dl className="vp-cash-facts">
            {lines.map(([label, value]) => (
              <div key={label}>
                <dt>{label}</dt>
                <dd>{value}</dd>
              </div>
            ))}
            <dt>Kasayı Kapatacak Kullanıcı</dt>
            <dd>Kapanışta PIN ile doğrulanır</dd>
          </dl>
          <label className="vp-cash-field">
            Sayılmış Gerçek Nakit (₺)
            <input className="vp-input" inputMode="decimal" placeholder="Kasada sayılan tutar" value={counted} onChange={(e) => setCounted(e.target.value)} />
          </label>
          <p className="vp-cash-difference">
            Kasa Farkı: <strong>{difference === null ? "—" : formatSignedMinor(difference)}</strong> {differenceWord(difference)}
          </p>
          {difference !== null && difference !== 0 ? (
            <label className="vp-cash-field">
              Fark Açıklaması {noteRequired ? "(Zorunlu)" : "(İsteğe bağlı)"}
              <textarea className="vp-input" placeholder="Kasa farkının nedenini açıklayın..." value={note} onChange={(e) => setNote(e.target.value)} />
            </label>
          ) : null}
          <div className="vp-cash-actions">
            <button type="button" className="vp-button" disabled={busy} onClick={() => setClosing(false)}>
              Vazgeç
            </button>
            <button type="button" className="vp-button vp-button-primary" disabled={blocked} onClick={() => setPin(true)}>
              Kasayı Kapat
            </button>
          </div>
        </div>
        {pin ? (
          <CashPinDialog title="Kapanış PIN" text="Kasayı kapatan kişinin PIN’ini girin." onPin={close} onClose={() => setPin(false)} />
        ) : null}
      </section>
    );
  }

  const ins = session.movements.filter((m) => m.direction === "IN").length;
  const outs = session.movements.length - ins;
  const figures: Array<[string, string, string]> = [
    ["Açılış Nakdi", formatMinor(session.openingMinor), "Kasa açılış tutarı"],
    ["Nakit Satışlar", formatMinor(session.salesMinor), session.refundsMinor > 0 ? `İade ${formatMinor(session.refundsMinor)}` : "Nakit tahsilat"],
    ["Nakit Girişleri", formatMinor(session.inMinor), `${ins} giriş işlemi`],
    ["Nakit Çıkışları", formatMinor(session.outMinor), `${outs} çıkış işlemi`],
  ];
  return (
    <section className="vp-cash-page">
      {head}
      {status}
      <div className="vp-cash-figures">
        {figures.map(([label, value, sub]) => (
          <div className="vp-cash-figure" key={label}>
            <span>{label}</span>
            <strong>{value}</strong>
            <small>{sub}</small>
          </div>
        ))}
      </div>
      <div className="vp-cash-card">
        <h3>Güncel Kasa Durumu</h3>
        <p>
          Hesaplanan Kasa Nakdi: <strong data-testid="cash-expected">{formatMinor(session.expectedMinor)}</strong>
        </p>
      </div>
      <div className="vp-cash-card">
        <h3>Kasa Oturumu</h3>
        <dl className="vp-cash-facts">
          <dt>Kasayı Açan</dt>
          <dd>{session.openedByName || "—"}</dd>
          <dt>Açılış Zamanı</dt>
          <dd>{shortDateTime(session.openedAt)}</dd>
          <dt>Şube</dt>
          <dd>{state?.branchName || "—"}</dd>
          <dt>Açılış Nakdi</dt>
          <dd>{formatMinor(session.openingMinor)}</dd>
          <dt>Beklenen Kapanış Nakdi</dt>
          <dd>{formatMinor(session.expectedMinor)}</dd>
        </dl>
        <button type="button" className="vp-button vp-button-primary" onClick={() => { setClosing(true); setMessage(null); }}>
          Kasa Kapanışına Geç
        </button>
      </div>
      <p className="vp-cash-hint">
        {noteRequired ? "Kasa farkı oluşursa kapanış sırasında açıklama zorunludur." : "Kasa farkı hesaplanır. Açıklama isteğe bağlıdır."}
      </p>
    </section>
  );
}
