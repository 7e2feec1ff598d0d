import { useCallback, useState } from "react";
import { editorError, isPin, PIN_TAKEN_TEXT, pinInput } from "./checks";
import { Dialog } from "../../core/dialog/Dialog";
import { createUser, pinTaken, STAFF_ROLES, updateUser, type StaffUser, type UserDraft } from "./staffApi";
import { usePinAvailability } from "./usePinAvailability";

const message = (e: unknown, fallback: string) => (e instanceof Error && e.message ? e.message : fallback);

export interface UserEditorProps {
  /** null: adding a new user. */
  user: StaffUser | null;
  onClose(): void;
  /** After a successful save, with the success text. */
  onSaved(text: string): void;
}

export function UserEditor({ user, onClose, onSaved }: UserEditorProps) {
  const adding = user === null;
  const [draft, setDraft] = useState<UserDraft>({
    name: user?.name ?? "",
    email: user?.email ?? "",
    password: "",
    roleCode: user?.roleCode ?? "garson",
    pin: "",
  });
  const [error, setError] = useState("");
  const [confirming, setConfirming] = useState(false);
  const [managerPin, setManagerPin] = useState("");
  const [confirmError, setConfirmError] = useState("");
  const [busy, setBusy] = useState(false);
  const taken = usePinAvailability(draft.pin, user?.userId);

  const set = (field: keyof UserDraft, value: string) => setDraft((d) => ({ ...d, [field]: value }));

  const next = async () => {
    const problem = editorError({ ...draft, adding });
    if (problem) return setError(problem);
    if (isPin(draft.pin)) {
      try {
        if (await pinTaken(draft.pin, user?.userId)) return setError(PIN_TAKEN_TEXT);
      } catch (e) {
        return setError(message(e, "Kayıt tamamlanamadı."));
      }
    }
    setError("");
    setManagerPin("");
    setConfirmError("");
    setConfirming(true);
  };

  const confirm = async () => {
    if (!isPin(managerPin)) return setConfirmError("Yönetici pini 4 haneli olmalı.");
    setBusy(true);
    try {
      const clean = { ...draft, name: draft.name.trim(), email: draft.email.trim() };
      if (adding) await createUser(clean, managerPin);
      else await updateUser(user, clean, managerPin);
      onSaved(adding ? "Kullanıcı eklendi. Bu e-posta ve şifre ile işletme paneline girebilir." : "Kullanıcı güncellendi.");
    } catch (e) {
      setConfirmError(message(e, "Kayıt tamamlanamadı."));
      setBusy(false);
    }
  };

  const closeConfirm = useCallback(() => setConfirming(false), []);
  const shownError = error || (taken ? PIN_TAKEN_TEXT : "");

  return (
    <>
      <Dialog title={adding ? "Kullanıcı ekle" : "Kullanıcıyı düzenle"} onClose={onClose} active={!confirming}>
        <label className="vp-users-field">
          Ad soyad
          <input className="vp-input" value={draft.name} onChange={(e) => set("name", e.target.value)} />
        </label>
        <label className="vp-users-field">
          E-posta
          <input className="vp-input" type="email" value={draft.email} onChange={(e) => set("email", e.target.value)} />
        </label>
        <label className="vp-users-field">
          Şifre
          <input className="vp-input" type="password" value={draft.password} onChange={(e) => set("password", e.target.value)} />
        </label>
        <small>{adding ? "İşletme paneli girişi içindir." : "Boş bırakılırsa değişmez."}</small>
        <label className="vp-users-field">
          Rol
          {user?.roleCode === "owner" ? (
            <span>Yönetici</span>
          ) : (
            <select className="vp-input" value={draft.roleCode} onChange={(e) => set("roleCode", e.target.value)}>
              {STAFF_ROLES.map((r) => (
                <option key={r.code} value={r.code}>
                  {r.label}
                </option>
              ))}
            </select>
          )}
        </label>
        <label className="vp-users-field">
          Pin
          <input
            className="vp-input"
            inputMode="numeric"
            placeholder="4 hane"
            value={draft.pin}
            onChange={(e) => {
              set("pin", pinInput(e.target.value));
              setError("");
            }}
          />
        </label>
        <small>{adding ? "Başka kullanıcıda kayıtlı pin verilemez." : "Boş bırakılırsa aynı kalır."}</small>
        <p className="vp-users-error" role="alert">
          {shownError}
        </p>
        <div className="vp-users-actions">
          <button type="button" className="vp-button" onClick={onClose}>
            Vazgeç
          </button>
          <button type="button" className="vp-button vp-button-primary" onClick={() => void next()}>
            {adding ? "Ekle" : "Kaydet"}
          </button>
        </div>
      </Dialog>
      {confirming ? (
        <Dialog title="Yönetici pini" onClose={closeConfirm}>
          <p>Kaydı onaylamak için kendi 4 haneli pininizi girin.</p>
          <label className="vp-users-field">
            Yönetici pini
            <input
              className="vp-input"
              type="password"
              inputMode="numeric"
              value={managerPin}
              onChange={(e) => setManagerPin(pinInput(e.target.value))}
            />
          </label>
          <p className="vp-users-error" role="alert">
            {confirmError}
          </p>
          <div className="vp-users-actions">
            <button type="button" className="vp-button" onClick={closeConfirm}>
              Vazgeç
            </button>
            <button type="button" className="vp-button vp-button-primary" disabled={busy} onClick={() => void confirm()}>
              Onayla
            </button>
          </div>
        </Dialog>
      ) : null}
    </>
  );
}
