// "Müşteri ve Adres Bilgileri": who the phone order is for, recalling earlier
// customers by phone or name with their saved addresses.

import { useEffect, useRef, useState } from "react";
import { Dialog } from "../core/dialog/Dialog";
import { deleteFromInput, insertIntoInput, OnScreenKeyboard } from "../core/OnScreenKeyboard";
import {
  applyEntry,
  nameSuggestions,
  phoneSuggestions,
  suggestionText,
  typeInto,
  type CustomerEntry,
  type CustomerForm,
  type CustomerState,
} from "./phoneOrder";

export const NAME_NEEDED_TEXT = "Ad soyad girin.";

type Field = keyof CustomerForm;
type TextField = HTMLInputElement | HTMLTextAreaElement;

export interface CustomerDialogProps {
  directory: readonly CustomerEntry[];
  initial: CustomerState;
  onCancel(): void;
  onConfirm(customer: CustomerForm): void;
}

export function CustomerDialog({ directory, initial, onCancel, onConfirm }: CustomerDialogProps) {
  const [state, setState] = useState<CustomerState>(initial);
  const [focus, setFocus] = useState<Field | null>("phone");
  const [error, setError] = useState("");
  const [keyboard, setKeyboard] = useState(false);
  // The keyboard types into the field that last had the focus, the phone at first.
  const target = useRef<Field>("phone");
  const fields = useRef<Partial<Record<Field, TextField | null>>>({});
  const fieldRef = (field: Field) => (el: TextField | null) => {
    fields.current[field] = el;
  };
  const focused = (field: Field) => {
    target.current = field;
    setFocus(field);
  };
  const targetField = () => fields.current[target.current] ?? null;

  // While the keyboard is open, Escape closes it before the dialog.
  useEffect(() => {
    if (!keyboard) return;
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Escape") setKeyboard(false);
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [keyboard]);
  const type = (field: keyof CustomerForm, value: string) => {
    if (field === "name") setError("");
    setState((s) => typeInto(s, directory, field, value));
  };
  const choose = (entry: CustomerEntry) => {
    setState((s) => applyEntry(s, entry));
    setFocus(null);
  };
  const phones = focus === "phone" ? phoneSuggestions(directory, state.form.phone, state.matched) : [];
  const names = focus === "name" ? nameSuggestions(directory, state.form.name, state.matched) : [];
  const save = () => {
    const name = state.form.name.trim();
    if (!name) {
      setError(NAME_NEEDED_TEXT);
      return;
    }
    onConfirm({ phone: state.form.phone.trim(), name, address: state.form.address.trim(), note: state.form.note.trim() });
  };

  return (
    <Dialog title="Müşteri ve Adres Bilgileri" onClose={onCancel} active={!keyboard}>
      <button type="button" className="vp-icon-button vp-dialog-close" aria-label="Kapat" onClick={onCancel}>
        ×
      </button>
      <p className="vp-board-sub">Yeni bir paket siparişi için müşteri bilgilerini girin.</p>
      <div className="vp-customer-form">
        <h4>Müşteri Bilgileri</h4>
        <label>
          Telefon Numarası
          <input className="vp-input" type="tel" inputMode="tel" placeholder="05XX XXX XX XX" value={state.form.phone} ref={fieldRef("phone")} onFocus={() => focused("phone")} onChange={(e) => type("phone", e.target.value)} />
        </label>
        {phones.length > 0 ? <Suggestions title="Kayıtlı numaralar" entries={phones} onChoose={choose} /> : null}
        <label>
          Ad Soyad
          <input className="vp-input" placeholder="Müşteri adı soyadı" value={state.form.name} ref={fieldRef("name")} onFocus={() => focused("name")} onChange={(e) => type("name", e.target.value)} />
        </label>
        {names.length > 0 ? <Suggestions title="Kayıtlı isimler" entries={names} onChoose={choose} /> : null}
        <label>
          Müşteri / Kurye Notu
          <textarea className="vp-input" rows={4} placeholder="Örn. Zile basmadan arayın..." value={state.form.note} ref={fieldRef("note")} onFocus={() => focused("note")} onChange={(e) => type("note", e.target.value)} />
        </label>
        <div className="vp-customer-addresses">
          <h4>Teslimat Bilgileri</h4>
          <button type="button" className="vp-button vp-button-small" onClick={() => setState((s) => ({ ...s, form: { ...s.form, address: "" }, selected: null, addressEntry: true }))}>
            Yeni Adres
          </button>
        </div>
        {state.addresses.length > 0 ? (
          <div className="vp-saved-addresses">
            <span className="vp-board-sub">{`${state.addresses.length} kayıtlı adres`}</span>
            {state.addresses.map((a, i) => (
              <button
                key={a.address}
                type="button"
                className={`vp-chip${state.selected === i ? " vp-chip-on" : ""}`}
                aria-pressed={state.selected === i}
                onClick={() => setState((s) => ({ ...s, selected: i, addressEntry: false, form: { ...s.form, address: a.address } }))}
              >
                {a.address}
              </button>
            ))}
          </div>
        ) : null}
        {state.addressEntry || state.addresses.length === 0 ? (
          <label>
            Açık Adres
            <textarea className="vp-input" rows={2} placeholder="Mahalle, cadde, sokak, bina, daire..." value={state.form.address} ref={fieldRef("address")} onFocus={() => focused("address")} onChange={(e) => type("address", e.target.value)} />
          </label>
        ) : null}
      </div>
      <div className="vp-customer-keyboard-bar">
        <button
          type="button"
          className="vp-button vp-keyboard-toggle"
          aria-label={keyboard ? "Ekran klavyesini kapat" : "Ekran klavyesini aç"}
          aria-pressed={keyboard}
          onMouseDown={(e) => e.preventDefault()}
          onClick={() => setKeyboard((k) => !k)}
        >
          ⌨
        </button>
        <span className="vp-board-sub">Ekran klavyesini soldaki ikondan açabilir veya kapatabilirsiniz.</span>
      </div>
      {keyboard ? (
        <section className="vp-customer-keyboard" aria-label="Ekran Klavyesi">
          <h4>Ekran Klavyesi</h4>
          <OnScreenKeyboard
            onText={(text) => {
              const field = targetField();
              if (field) insertIntoInput(field, text);
            }}
            onDelete={() => {
              const field = targetField();
              if (field) deleteFromInput(field);
            }}
            onClose={() => setKeyboard(false)}
          />
        </section>
      ) : null}
      <footer className="vp-customer-foot">
        {error ? (
          <span className="vp-error" role="alert">
            {error}
          </span>
        ) : null}
        <button type="button" className="vp-button" onClick={onCancel}>
          Vazgeç
        </button>
        <button type="button" className="vp-button vp-button-primary" onClick={save}>
          Kaydet ve Devam Et
        </button>
      </footer>
    </Dialog>
  );
}

function Suggestions({ title, entries, onChoose }: { title: string; entries: readonly CustomerEntry[]; onChoose(entry: CustomerEntry): void }) {
  return (
    <div className="vp-suggestions" role="listbox" aria-label={title}>
      <div className="vp-board-sub">{title}</div>
      {entries.map((e) => (
        <button key={e.key} type="button" role="option" aria-selected={false} onMouseDown={(ev) => ev.preventDefault()} onClick={() => onChoose(e)}>
          {suggestionText(e)}
        </button>
      ))}
    </div>
  );
}
