import { useRef, useState, type FormEvent } from "react";
import { isDesktop } from "../host";
import { OnScreenKeyboard, deleteFromInput, insertIntoInput } from "../OnScreenKeyboard";
import { PICTURES } from "../pictures";
import { loginWithPassword, type BusinessSession } from "../session";
import "./login.css";

export interface LoginScreenProps {
  notice: string | null;
  onSession(session: BusinessSession): void;
}

/** Brand panel shared by the login, choice and new-password screens. */
export function LoginFrame({ children, corner }: { children: React.ReactNode; corner?: React.ReactNode }) {
  return (
    <div className="vp-login-page">
      <div className="vp-login-hero" style={{ backgroundImage: `url(${PICTURES.businessLoginHero})` }}>
        <img className="vp-login-logo" src={PICTURES.brandLogo} alt="VELMOR POS" />
      </div>
      <div className="vp-login-side">
        {corner ? <div className="vp-login-corner">{corner}</div> : null}
        <div className="vp-login-card">
          <img className="vp-login-logo-small" src={PICTURES.brandLogo} alt="" />
          {children}
        </div>
      </div>
    </div>
  );
}

export function LoginScreen({ notice, onSession }: LoginScreenProps) {
  const [email, setEmail] = useState("");
  const [password, setPassword] = useState("");
  const [showPassword, setShowPassword] = useState(false);
  const [message, setMessage] = useState<string | null>(notice);
  const [busy, setBusy] = useState(false);
  const [keyboard, setKeyboard] = useState(false);
  const emailRef = useRef<HTMLInputElement>(null);
  const passwordRef = useRef<HTMLInputElement>(null);
  const target = useRef<"email" | "password">("email");
  // The restaurant terminals type with the on-screen keyboard; phones keep their own.
  const touchTerminal = isDesktop();

  const field = () => (target.current === "password" ? passwordRef.current : emailRef.current);

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (busy) return;
    setMessage(null);
    setBusy(true);
    try {
      const session = await loginWithPassword(email, password, true);
      onSession(session);
    } catch (error) {
      setMessage(error instanceof Error && error.message !== "" ? error.message : "Giriş tamamlanamadı.");
      setBusy(false);
    }
  };

  return (
    <LoginFrame
      corner={
        <button
          type="button"
          className="vp-button vp-keyboard-toggle"
          aria-label={keyboard ? "Ekran klavyesini kapat" : "Ekran klavyesini aç"}
          aria-pressed={keyboard}
          onClick={() => setKeyboard((k) => !k)}
        >
          ⌨
        </button>
      }
    >
      {/* elementtiming: the cold-start benchmark reads when this heading was painted. */}
      <h1 className="vp-login-heading" {...{ elementtiming: "login-heading" }}>
        Lütfen Restoran Hesabınıza Giriş yapın
      </h1>
      {message ? (
        <div className="vp-error" role="alert">
          {message}
        </div>
      ) : null}
      <form className="vp-login-form" onSubmit={submit}>
        <input
          ref={emailRef}
          className="vp-input"
          type="text"
          name="email"
          placeholder="E-posta"
          aria-label="E-posta"
          autoComplete="email"
          autoCapitalize="none"
          autoCorrect="off"
          spellCheck={false}
          inputMode={touchTerminal ? "none" : "email"}
          value={email}
          onFocus={() => (target.current = "email")}
          onChange={(e) => setEmail(e.target.value)}
        />
        <div className="vp-password-row">
          <input
            ref={passwordRef}
            className="vp-input"
            type={showPassword ? "text" : "password"}
            name="password"
            placeholder="Şifre"
            aria-label="Şifre"
            autoComplete="current-password"
            autoCapitalize="none"
            autoCorrect="off"
            spellCheck={false}
            inputMode={touchTerminal ? "none" : undefined}
            value={password}
            onFocus={() => (target.current = "password")}
            onPointerDown={() => (target.current = "password")}
            onChange={(e) => setPassword(e.target.value)}
          />
          <button
            type="button"
            className="vp-button vp-password-toggle"
            aria-label={showPassword ? "Şifreyi gizle" : "Şifreyi göster"}
            onClick={() => setShowPassword((s) => !s)}
          >
            {showPassword ? "Gizle" : "Göster"}
          </button>
        </div>
        <button type="submit" className="vp-button vp-button-primary vp-login-submit" disabled={busy}>
          {busy ? "Giriş yapılıyor" : "Giriş Yap →"}
        </button>
      </form>
      {keyboard ? (
        <OnScreenKeyboard
          onText={(text) => {
            const input = field();
            if (input) insertIntoInput(input, text);
          }}
          onDelete={() => {
            const input = field();
            if (input) deleteFromInput(input);
          }}
          onClose={() => setKeyboard(false)}
        />
      ) : null}
    </LoginFrame>
  );
}
