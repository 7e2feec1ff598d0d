import { PICTURES } from "../pictures";
import "../shell/shell.css";

export const WAITING_TEXT = "İnternet bağlantısı bekleniyor…";
export const WAITING_HELP =
  "Bu cihazda yakın zamanda internetle giriş yapılmadıysa ya da çevrimdışı kullanım süresi dolduysa, giriş için internet gerekir. Bağlantı gelince otomatik devam edilir.";

/** The screen while the session is checked; `plain` shows the text alone (waiter page). */
export function BootScreen({ waiting, plain = false }: { waiting: boolean; plain?: boolean }) {
  const text = waiting ? WAITING_TEXT : "Oturum kontrol ediliyor";
  if (plain) {
    return (
      <div className="vp-boot" role="status">
        <div className="vp-boot-text">{text}</div>
      </div>
    );
  }
  return (
    <div className="vp-boot" role="status">
      <img className="vp-boot-logo" src={PICTURES.brandLogo} alt="VELMOR POS" />
      <div className="vp-spinner" aria-hidden="true" />
      <div className="vp-boot-text">{text}</div>
      {waiting ? <p className="vp-boot-help">{WAITING_HELP}</p> : null}
    </div>
  );
}
