import { useState, type FormEvent } from "react";
import { setNewPassword } from "../session";
import { LoginFrame } from "./LoginScreen";
import "./login.css";

export const PASSWORD_UPDATED_NOTICE = "Şifre güncellendi. Giriş yapın.";

export interface PasswordResetScreenProps {
  accessToken: string;
  onDone(notice: string): void;
}

export function PasswordResetScreen({ accessToken, onDone }: PasswordResetScreenProps) {
  const [password, setPassword] = useState("");
  const [repeat, setRepeat] = useState("");
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (busy) return;
    if (password !== repeat) {
      setError("Şifreler aynı değil.");
      return;
    }
    setError(null);
    setBusy(true);
    try {
      await setNewPassword(accessToken, password);
      onDone(PASSWORD_UPDATED_NOTICE);
    } catch (e) {
      setError(e instanceof Error && e.message !== "" ? e.message : "Şifre güncellenemedi.");
      setBusy(false);
    }
  };

  return (
    <LoginFrame>
      <h1 className="vp-login-heading">Yeni şifre</h1>
      <form className="vp-login-form" onSubmit={submit}>
        <input
          className="vp-input"
          type="password"
          placeholder="Şifre"
          aria-label="Şifre"
          autoComplete="new-password"
          value={password}
          onChange={(e) => setPassword(e.target.value)}
        />
        <input
          className="vp-input"
          type="password"
          placeholder="Şifre tekrar"
          aria-label="Şifre tekrar"
          autoComplete="new-password"
          value={repeat}
          onChange={(e) => setRepeat(e.target.value)}
        />
        {error ? (
          <div className="vp-error" role="alert">
            {error}
          </div>
        ) : null}
        <button type="submit" className="vp-button vp-button-primary" disabled={busy}>
          Şifreyi güncelle
        </button>
      </form>
    </LoginFrame>
  );
}
