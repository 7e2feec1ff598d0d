import { useState } from "react";
import { isPin, PIN_FORMAT_TEXT, PIN_TAKEN_TEXT, pinInput } from "./checks";
import { Dialog } from "../../core/dialog/Dialog";
import { pinTaken, saveOwnPin, type StaffUser } from "./staffApi";
import { usePinAvailability } from "./usePinAvailability";

export function OwnPinDialog({ me, onClose, onSaved }: { me: StaffUser; onClose(): void; onSaved(text: string): void }) {
  const [pin, setPin] = useState("");
  const [error, setError] = useState("");
  const taken = usePinAvailability(pin, me.userId);

  const save = async () => {
    if (!isPin(pin)) return setError(PIN_FORMAT_TEXT);
    try {
      if (await pinTaken(pin, me.userId)) return setError(PIN_TAKEN_TEXT);
      await saveOwnPin(pin);
      onSaved("Giriş pininiz kaydedildi.");
    } catch (e) {
      setError(e instanceof Error && e.message ? e.message : "Pin kaydedilemedi.");
    }
  };

  return (
    <Dialog title="Giriş pininiz" onClose={onClose}>
      <p>
        {me.name} · {me.roleName}. Bu pin, hangi hesap açık olursa olsun masa takibini açar.
      </p>
      <input
        className="vp-input"
        aria-label="Giriş pini"
        inputMode="numeric"
        placeholder={me.hasPin ? "Yeni 4 hane" : "4 hane"}
        value={pin}
        onChange={(e) => {
          setPin(pinInput(e.target.value));
          setError("");
        }}
      />
      <p className="vp-users-error" role="alert">
        {error || (taken ? PIN_TAKEN_TEXT : "")}
      </p>
      <div className="vp-users-actions">
        <span>{me.hasPin ? "Pin tanımlı" : "Pin yok"}</span>
        <button type="button" className="vp-button vp-button-primary" onClick={() => void save()}>
          Kaydet
        </button>
      </div>
    </Dialog>
  );
}
