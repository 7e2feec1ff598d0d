// "Yazıcı ekle" / "Yazıcıyı düzenle": one printer of this computer, checked
// before it is stored, with a test print of the unsaved record.

import { useEffect, useRef, useState } from "react";
import { Dialog } from "../core/dialog/Dialog";
import { PRINT_FAILED_TEXT, printTest } from "./print";
import type { PrinterConnection, PrinterRecord, ReceiptLayout } from "./printerRecords";
import { listWindowsPrinters } from "./printerSettings";
import { SAMPLE_RESTAURANT, sampleSheet } from "./sampleSheet";

export const CONNECTION_LABELS: Record<PrinterConnection, string> = {
  windows: "Windows Yazıcısı",
  network: "Ağ (IP)",
  usb: "USB",
  bluetooth: "Bluetooth",
};

export const ROLE_LABELS = { receipt: "Fiş yazıcısı", kitchen: "Mutfak yazıcısı" } as const;

const NETWORK_ADDRESS = /^[A-Za-z0-9.-]{3,80}$/;

/** The first rule the edited record breaks, or null when it can be stored. */
export function printerProblem(printer: PrinterRecord): string | null {
  if (printer.name.trim() === "") return "Yazıcı adı yazın.";
  if (printer.connection === "network") {
    if (!NETWORK_ADDRESS.test(printer.address.trim())) return "Geçerli bir IP adresi veya ağ adı girin.";
    if (!Number.isInteger(printer.port) || printer.port < 1 || printer.port > 65535) return "Port 1 ile 65535 arasında olmalı.";
  }
  if (printer.connection === "windows" && printer.address.trim() === "") return "Windows yazıcı adını yazın.";
  return null;
}

export interface PrinterEditorProps {
  restaurantId: string | null;
  initial: PrinterRecord;
  isNew: boolean;
  layout: ReceiptLayout;
  onSave(printer: PrinterRecord): void;
  onClose(): void;
}

type Message = { text: string; ok: boolean } | null;

export function PrinterEditor({ restaurantId, initial, isNew, layout, onSave, onClose }: PrinterEditorProps) {
  const [draft, setDraft] = useState<PrinterRecord>(initial);
  const [message, setMessage] = useState<Message>(null);
  const [windowsList, setWindowsList] = useState<string[] | null>(null);
  const [searching, setSearching] = useState(false);
  const [testing, setTesting] = useState(false);
  const fetched = useRef(false);
  const alive = useRef(true);
  useEffect(
    () => () => {
      alive.current = false;
    },
    [],
  );

  const patch = (change: Partial<PrinterRecord>) => setDraft((d) => ({ ...d, ...change }));

  const fetchWindows = async () => {
    setSearching(true);
    const list = await listWindowsPrinters();
    if (!alive.current) return;
    setWindowsList(list);
    setSearching(false);
  };

  useEffect(() => {
    if (draft.connection !== "windows" || fetched.current) return;
    fetched.current = true;
    void fetchWindows();
  }, [draft.connection]);

  const save = () => {
    const problem = printerProblem(draft);
    if (problem) {
      setMessage({ text: problem, ok: false });
      return;
    }
    onSave({ ...draft, name: draft.name.trim(), address: draft.address.trim() });
  };

  const test = async () => {
    if (testing) return;
    const address = draft.address.trim();
    if (address === "" && (draft.connection === "network" || draft.connection === "windows")) {
      setMessage({ text: draft.connection === "network" ? "Önce IP adresini yazın." : "Önce yazıcıyı seçin.", ok: false });
      return;
    }
    setTesting(true);
    setMessage(null);
    try {
      await printTest(restaurantId, { ...draft, address, name: draft.name.trim() || "Yazıcı" }, sampleSheet(), SAMPLE_RESTAURANT, layout);
      if (alive.current) setMessage({ text: "Test fişi yazıcıya gönderildi.", ok: true });
    } catch (error) {
      const text = error instanceof Error && error.message.trim() !== "" ? error.message : PRINT_FAILED_TEXT;
      if (alive.current) setMessage({ text, ok: false });
    } finally {
      if (alive.current) setTesting(false);
    }
  };

  const chooseWindows = (name: string) => patch(draft.name.trim() === "" ? { address: name, name } : { address: name });

  const addressField = () => {
    if (draft.connection === "network") {
      return (
        <div className="vp-printer-row2">
          <label className="vp-dialog-field">
            IP adresi
            <input className="vp-input" maxLength={80} placeholder="192.168.1.50" value={draft.address} onChange={(e) => patch({ address: e.target.value })} />
          </label>
          <label className="vp-dialog-field vp-printer-port">
            Port
            <input
              className="vp-input"
              inputMode="numeric"
              maxLength={5}
              value={draft.port === 0 ? "" : String(draft.port)}
              onChange={(e) => {
                const digits = e.target.value.replace(/\D/g, "");
                patch({ port: digits === "" ? 0 : Number(digits) });
              }}
            />
          </label>
        </div>
      );
    }
    if (draft.connection === "windows" && windowsList && windowsList.length > 0) {
      return (
        <div className="vp-printer-row2">
          <label className="vp-dialog-field">
            Kayıtlı Windows yazıcısı
            <select className="vp-input" value={draft.address} onChange={(e) => chooseWindows(e.target.value)}>
              <option value="">Yazıcı seçin</option>
              {draft.address !== "" && !windowsList.includes(draft.address) ? <option value={draft.address}>{draft.address} (bulunamadı)</option> : null}
              {windowsList.map((name) => (
                <option key={name} value={name}>
                  {name}
                </option>
              ))}
            </select>
          </label>
          <button type="button" className="vp-button" disabled={searching} onClick={() => void fetchWindows()}>
            {searching ? "Aranıyor" : "Yenile"}
          </button>
        </div>
      );
    }
    const label =
      draft.connection === "windows" ? "Windows yazıcı adı" : draft.connection === "usb" ? "USB cihaz adı (isteğe bağlı)" : "Cihaz adı / MAC adresi (isteğe bağlı)";
    return (
      <label className="vp-dialog-field">
        {label}
        <input
          className="vp-input"
          maxLength={120}
          placeholder={draft.connection === "windows" ? "Örn. EPSON TM-T20" : undefined}
          value={draft.address}
          onChange={(e) => patch({ address: e.target.value })}
        />
        {draft.connection === "windows" ? (
          <small className="vp-printer-hint">
            {searching
              ? "Yazıcılar aranıyor..."
              : windowsList === null
                ? "Kayıtlı yazıcı listesi yalnızca masaüstü uygulamasında alınabilir; adı elle yazın."
                : "Bu bilgisayarda kayıtlı yazıcı bulunamadı; adı elle yazabilirsiniz."}
          </small>
        ) : null}
      </label>
    );
  };

  return (
    <Dialog title={isNew ? "Yazıcı ekle" : "Yazıcıyı düzenle"} onClose={onClose}>
      <div className="vp-printer-editor">
        <label className="vp-dialog-field">
          Yazıcı adı
          <input className="vp-input" maxLength={60} placeholder="Örn. Kasa Yazıcısı" value={draft.name} onChange={(e) => patch({ name: e.target.value })} />
        </label>
        <label className="vp-dialog-field">
          Bağlantı türü
          <select className="vp-input" value={draft.connection} onChange={(e) => patch({ connection: e.target.value as PrinterConnection })}>
            {(Object.keys(CONNECTION_LABELS) as PrinterConnection[]).map((c) => (
              <option key={c} value={c}>
                {CONNECTION_LABELS[c]}
              </option>
            ))}
          </select>
        </label>
        {addressField()}
        <div className="vp-dialog-field" role="group" aria-label="Yazıcı görevi">
          Yazıcı görevi
          <div className="vp-printer-choice">
            {(["receipt", "kitchen"] as const).map((role) => (
              <button key={role} type="button" className="vp-button" aria-pressed={draft.role === role} onClick={() => patch({ role })}>
                {ROLE_LABELS[role]}
              </button>
            ))}
          </div>
        </div>
        <div className="vp-dialog-field">
          Kopya sayısı
          <div className="vp-printer-choice">
            <button type="button" className="vp-button" aria-label="Azalt" disabled={draft.copies <= 1} onClick={() => patch({ copies: Math.max(1, draft.copies - 1) })}>
              −
            </button>
            <span className="vp-printer-copies" aria-live="polite">
              {draft.copies}
            </span>
            <button type="button" className="vp-button" aria-label="Artır" disabled={draft.copies >= 5} onClick={() => patch({ copies: Math.min(5, draft.copies + 1) })}>
              +
            </button>
          </div>
        </div>
        <SwitchRow title="Fişten sonra kağıdı kes" text="Kesici olan yazıcılarda otomatik kesim." on={draft.autoCut} onChange={(autoCut) => patch({ autoCut })} />
        <SwitchRow title="Kasa çekmecesini aç" text="Fiş basılırken çekmece sinyali gönderilir." on={draft.openDrawer} onChange={(openDrawer) => patch({ openDrawer })} />
        {message ? (
          <p className={message.ok ? "vp-printer-ok" : "vp-dialog-error"} role={message.ok ? "status" : "alert"}>
            {message.text}
          </p>
        ) : null}
        <div className="vp-dialog-actions">
          <button type="button" className="vp-button" onClick={() => void test()}>
            {testing ? "Gönderiliyor..." : "Test yazdır"}
          </button>
          <button type="button" className="vp-button" onClick={onClose}>
            Vazgeç
          </button>
          <button type="button" className="vp-button vp-button-primary" onClick={save}>
            Kaydet
          </button>
        </div>
      </div>
    </Dialog>
  );
}

export interface SwitchRowProps {
  title: string;
  text: string;
  on: boolean;
  disabled?: boolean;
  onChange(on: boolean): void;
}

/** A settings row: title, explanation and a switch named by the title. */
export function SwitchRow({ title, text, on, disabled = false, onChange }: SwitchRowProps) {
  return (
    <div className="vp-printer-setting">
      <div>
        <div className="vp-printer-setting-title">{title}</div>
        <div className="vp-printer-setting-text">{text}</div>
      </div>
      <input type="checkbox" role="switch" className="vp-printer-switch" aria-label={title} checked={on} disabled={disabled} onChange={(e) => onChange(e.target.checked)} />
    </div>
  );
}
