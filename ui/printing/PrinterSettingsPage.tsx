// "Yazıcı Ayarları": this computer's printers, the receipt look, local print
// rules, the computer's name, the routing across computers and recent jobs.

import { useCallback, useEffect, useRef, useState } from "react";
import { ConfirmDialog } from "../core/dialog/Dialog";
import { getDeviceId, getStoredDeviceName, setDeviceName } from "../core/device";
import { usePrintRealtime } from "../core/realtime";
import { emitWindowEvent, WINDOW_EVENTS } from "../core/storage";
import { LOGO_FAILED_TEXT, prepareLogo } from "./logoUpload";
import { printSheet } from "./print";
import {
  DEFAULT_FOOTER_NOTE,
  DEFAULT_RECEIPT_LAYOUT,
  newPrinterRecord,
  type FontSize,
  type PrinterRecord,
  type PrinterSettings,
  type ReceiptLayout,
} from "./printerRecords";
import { readPrinterSettings, savePrinterSettings } from "./printerSettings";
import { CONNECTION_LABELS, PrinterEditor, ROLE_LABELS, SwitchRow } from "./PrinterEditor";
import { listPrintJobs, type PrintJob } from "./printJobs";
import { PrintJobsList } from "./PrintJobsList";
import { listPrintDevices, renameDevice, type PrintDevice } from "./printRouting";
import { ReceiptPreview } from "./ReceiptPreview";
import { RoutingEditor } from "./RoutingEditor";
import { SAMPLE_RESTAURANT, sampleSheet } from "./sampleSheet";
import "./printerSettings.css";

export const OVERVIEW_EVERY_MS = 6_000;

export interface PrinterSettingsPageProps {
  restaurant: { id: string; name?: string } | null;
}

/** "Fiş yazıcısı · Ağ (IP) · 192.168.1.50:9100 · 2 kopya" */
export function printerLine(p: PrinterRecord): string {
  let line = `${ROLE_LABELS[p.role]} · ${CONNECTION_LABELS[p.connection]}`;
  if (p.connection === "network") line += ` · ${p.address}:${p.port}`;
  else if (p.address !== "") line += ` · ${p.address}`;
  if (p.copies > 1) line += ` · ${p.copies} kopya`;
  return line;
}

const FONT_SIZES: Array<[FontSize, string]> = [
  ["small", "Küçük"],
  ["normal", "Normal"],
  ["large", "Büyük"],
];

const SHOW_FLAGS: Array<[keyof ReceiptLayout, string, string]> = [
  ["showPlatform", "Platform bilgisi", "Siparişin geldiği platformu göster."],
  ["showPhone", "Müşteri telefonu", "Telefon numarasını fişe yaz."],
  ["showAddress", "Teslimat adresi", "Müşteri adresini fişe yaz."],
  ["showNote", "Müşteri notu", "Siparişe eklenen notu fişe yaz."],
  ["showPayment", "Ödeme türü", "Toplamın altında ödeme yöntemini göster."],
  ["showPromo", "Velmor POS tanıtımı", "Fişin altındaki Velmor POS bilgisi."],
];

const SOUND_SOURCES: Array<["table" | "quick" | "package", string]> = [
  ["table", "Masa Siparişleri"],
  ["quick", "Hızlı Satış"],
  ["package", "Paket Servis"],
];

export function PrinterSettingsPage({ restaurant }: PrinterSettingsPageProps) {
  const restaurantId = restaurant?.id ?? null;
  const restaurantName = restaurant?.name ?? "";
  const [settings, setSettings] = useState<PrinterSettings>(() => readPrinterSettings(restaurantId));
  const [editing, setEditing] = useState<{ record: PrinterRecord; isNew: boolean } | null>(null);
  const [deleting, setDeleting] = useState<PrinterRecord | null>(null);
  const [sampleOpen, setSampleOpen] = useState(false);
  const [logoError, setLogoError] = useState("");
  const [devices, setDevices] = useState<PrintDevice[]>([]);
  const [jobs, setJobs] = useState<PrintJob[]>([]);
  const [message, setMessage] = useState("");
  const [deviceName, setDeviceNameField] = useState(() => getStoredDeviceName() ?? "");
  const nameFocused = useRef(false);
  const adoptedName = useRef<string | null>(null);
  const fileInput = useRef<HTMLInputElement>(null);
  const alive = useRef(true);
  const deviceId = getDeviceId();

  useEffect(() => {
    alive.current = true;
    setSettings(readPrinterSettings(restaurantId));
    const reread = () => setSettings(readPrinterSettings(restaurantId));
    window.addEventListener(WINDOW_EVENTS.settingsChanged, reread);
    return () => {
      alive.current = false;
      window.removeEventListener(WINDOW_EVENTS.settingsChanged, reread);
    };
  }, [restaurantId]);

  const update = (next: PrinterSettings) => {
    setSettings(next);
    savePrinterSettings(restaurantId, next);
  };
  const updateLayout = (change: Partial<ReceiptLayout>) => update({ ...settings, layout: { ...settings.layout, ...change } });

  // Takes over a name given on the server (a rename from the computers page) unless the user is typing.
  const adoptServerName = (list: PrintDevice[]) => {
    const mine = list.find((d) => d.deviceId === deviceId);
    if (!mine || mine.name === "" || mine.name === adoptedName.current || nameFocused.current) return;
    adoptedName.current = mine.name;
    if (mine.name !== getStoredDeviceName()) {
      setDeviceName(mine.name);
      setDeviceNameField(mine.name);
    }
  };

  const refreshOverview = useCallback(async () => {
    const [deviceAnswer, jobAnswer] = await Promise.allSettled([listPrintDevices(), listPrintJobs()]);
    if (!alive.current) return;
    if (deviceAnswer.status === "fulfilled") {
      setDevices(deviceAnswer.value);
      adoptServerName(deviceAnswer.value);
    }
    if (jobAnswer.status === "fulfilled") setJobs(jobAnswer.value);
    // adoptServerName reads only refs and stable values.
  }, []);

  useEffect(() => {
    void refreshOverview();
    const timer = setInterval(() => void refreshOverview(), OVERVIEW_EVERY_MS);
    return () => clearInterval(timer);
  }, [refreshOverview]);
  usePrintRealtime(restaurantId ?? "", () => void refreshOverview());

  const saveName = async () => {
    setDeviceName(deviceName);
    const trimmed = deviceName.trim();
    if (trimmed !== "") {
      try {
        await renameDevice(deviceId, trimmed);
      } catch (error) {
        if (alive.current) setMessage(error instanceof Error ? error.message : "Ad kaydedilemedi.");
      }
    }
    await refreshOverview();
    nameFocused.current = false;
    emitWindowEvent(WINDOW_EVENTS.settingsChanged);
    setTimeout(() => void refreshOverview(), 800);
  };

  const savePrinter = (record: PrinterRecord) => {
    const exists = settings.printers.some((p) => p.id === record.id);
    const printers = exists ? settings.printers.map((p) => (p.id === record.id ? record : p)) : [...settings.printers, record];
    update({ ...settings, printers });
    setEditing(null);
  };

  const uploadLogo = async (file: File | undefined) => {
    if (!file) return;
    try {
      const logo = await prepareLogo(file);
      setLogoError("");
      // Read afresh: the settings may have changed while the picture was processed.
      const current = readPrinterSettings(restaurantId);
      update({ ...current, layout: { ...current.layout, logo, showLogo: true } });
    } catch (error) {
      setLogoError(error instanceof Error ? error.message : LOGO_FAILED_TEXT);
    }
  };

  const { layout } = settings;

  return (
    <div className="vp-printer-page">
      <div className="vp-printer-head">
        <div>
          <h2>Yazıcı Ayarları</h2>
          <p className="vp-printer-lead">Fiş yazıcılarını tanımlayın, fiş görünümünü ve otomatik yazdırma kurallarını belirleyin.</p>
        </div>
        <div className="vp-printer-head-actions">
          <button type="button" className="vp-button" onClick={() => setSampleOpen(true)}>
            Örnek Fişi Önizle
          </button>
          <button type="button" className="vp-button vp-button-primary" onClick={() => setEditing({ record: newPrinterRecord(), isNew: true })}>
            <span aria-hidden="true">+ </span>Yazıcı Ekle
          </button>
        </div>
      </div>

      <section className="vp-printer-section" aria-label="Yazıcılar">
        <div className="vp-printer-section-head">
          <h3>Yazıcılar</h3>
          <span className="vp-printer-count">{settings.printers.length} tanımlı</span>
        </div>
        {settings.printers.length === 0 ? (
          <div className="vp-printer-empty">
            <strong>Henüz yazıcı tanımlanmadı</strong>
            <p>Fiş basmak için "Yazıcı Ekle" ile ilk yazıcınızı tanımlayın.</p>
          </div>
        ) : (
          <ul className="vp-printer-list">
            {settings.printers.map((p) => (
              <li className="vp-printer-item" key={p.id}>
                <div className="vp-printer-item-text">
                  <div className="vp-printer-setting-title">{p.name}</div>
                  <div className="vp-printer-setting-text">{printerLine(p)}</div>
                </div>
                <input
                  type="checkbox"
                  role="switch"
                  className="vp-printer-switch"
                  aria-label={`${p.name} aktif`}
                  checked={p.enabled}
                  onChange={(e) => update({ ...settings, printers: settings.printers.map((q) => (q.id === p.id ? { ...q, enabled: e.target.checked } : q)) })}
                />
                <button type="button" className="vp-button" onClick={() => setEditing({ record: { ...p }, isNew: false })}>
                  Düzenle
                </button>
                <button type="button" className="vp-button" onClick={() => setDeleting(p)}>
                  Sil
                </button>
              </li>
            ))}
          </ul>
        )}
      </section>

      <section className="vp-printer-section" aria-label="Fiş Düzeni">
        <div className="vp-printer-section-head">
          <h3>Fiş Düzeni</h3>
          <button type="button" className="vp-button" onClick={() => updateLayout({ ...DEFAULT_RECEIPT_LAYOUT })}>
            Varsayılana döndür
          </button>
        </div>
        <Row title="Kağıt genişliği" text="Termal yazıcınızın kağıt rulosuna göre seçin.">
          <Choice
            label="Kağıt genişliği"
            options={[
              [58, "58 mm"],
              [80, "80 mm"],
            ]}
            value={layout.paperWidth}
            onChange={(paperWidth) => updateLayout({ paperWidth })}
          />
        </Row>
        <Row title="Yazı boyutu" text="Fişteki genel yazı büyüklüğü.">
          <Choice label="Yazı boyutu" options={FONT_SIZES} value={layout.fontSize} onChange={(fontSize) => updateLayout({ fontSize })} />
        </Row>
        <Row title="Fiş logosu" text={logoError || "PNG yükleyin. Fişin en üstünde, restoran adının üzerinde görünür."} error={logoError !== ""}>
          <div className="vp-printer-logo">
            {layout.logo ? <img src={layout.logo} alt="Fiş logosu" /> : null}
            <button type="button" className="vp-button" onClick={() => fileInput.current?.click()}>
              {layout.logo ? "Değiştir" : "Logo yükle"}
            </button>
            {layout.logo ? (
              <button type="button" className="vp-button" onClick={() => updateLayout({ logo: null })}>
                Kaldır
              </button>
            ) : null}
            <input
              ref={fileInput}
              type="file"
              accept="image/png"
              hidden
              aria-label="Logo dosyası"
              onChange={(e) => {
                const file = e.target.files?.[0];
                e.target.value = "";
                void uploadLogo(file);
              }}
            />
          </div>
        </Row>
        {layout.logo ? (
          <SwitchRow title="Logoyu fişte göster" text="Logoyu silmeden geçici olarak gizleyebilirsiniz." on={layout.showLogo} onChange={(showLogo) => updateLayout({ showLogo })} />
        ) : null}
        <Row title="Üst not" text="Restoran adının altında görünür (ör. şube telefonu).">
          <input
            className="vp-input"
            aria-label="Üst not"
            maxLength={80}
            placeholder="Örn. Tel: 0212 000 00 00"
            value={layout.headerNote}
            onChange={(e) => updateLayout({ headerNote: e.target.value })}
          />
        </Row>
        <Row title="Alt not" text="Fişin sonunda görünen teşekkür mesajı.">
          <input
            className="vp-input"
            aria-label="Alt not"
            maxLength={120}
            placeholder={DEFAULT_FOOTER_NOTE}
            value={layout.footerNote}
            onChange={(e) => updateLayout({ footerNote: e.target.value })}
          />
        </Row>
        {SHOW_FLAGS.map(([key, title, text]) => (
          <SwitchRow key={key} title={title} text={text} on={layout[key] === true} onChange={(on) => updateLayout({ [key]: on })} />
        ))}
      </section>

      <section className="vp-printer-section" aria-label="Bu Bilgisayarda Yazdırma">
        <h3>Bu Bilgisayarda Yazdırma</h3>
        <SwitchRow
          title="Hızlı satışta ödeme sonrası fiş yazdır"
          text="Hızlı satış ödemesi alındıktan sonra fişi otomatik bas."
          on={settings.auto.quickSale}
          onChange={(quickSale) => update({ ...settings, auto: { ...settings.auto, quickSale } })}
        />
        <SwitchRow
          title="Yazdırma sesi"
          text="Fiş yazıcıya gönderildiğinde bildirim sesi çal."
          on={settings.sound}
          onChange={(sound) => update({ ...settings, sound })}
        />
        <Row title="Ses çalacak yerler" text="Birden fazla seçebilirsiniz. Yalnızca seçili yerlerde fiş basılınca ses çalar.">
          <div className="vp-printer-choice" role="group" aria-label="Ses çalacak yerler">
            {SOUND_SOURCES.map(([key, label]) => (
              <button
                key={key}
                type="button"
                className="vp-button"
                aria-pressed={settings.soundSources[key]}
                disabled={!settings.sound}
                onClick={() => update({ ...settings, soundSources: { ...settings.soundSources, [key]: !settings.soundSources[key] } })}
              >
                {label}
              </button>
            ))}
          </div>
        </Row>
      </section>

      <section className="vp-printer-section" aria-label="Bu Bilgisayar">
        <h3>Bu Bilgisayar</h3>
        <Row title="Bilgisayar adı" text="Yönlendirmede bu yazıcıların hangi bilgisayara bağlı olduğunu gösterir (ör. Kasa, Mutfak, Masa).">
          <div>
            <input
              className="vp-input"
              aria-label="Bilgisayar adı"
              maxLength={60}
              value={deviceName}
              onFocus={() => {
                nameFocused.current = true;
              }}
              onChange={(e) => setDeviceNameField(e.target.value)}
              onBlur={() => void saveName()}
            />
            <small className="vp-printer-hint">Cihaz kimliği: {deviceId.slice(0, 8)}</small>
          </div>
        </Row>
      </section>

      <RoutingEditor devices={devices} onMessage={setMessage} />
      {message ? (
        <p className="vp-printer-message" role="alert">
          {message}
        </p>
      ) : null}

      <PrintJobsList
        jobs={jobs}
        devices={devices}
        restaurantName={restaurantName}
        layout={layout}
        onRefresh={() => void refreshOverview()}
        onMessage={setMessage}
      />

      {editing ? (
        <PrinterEditor
          restaurantId={restaurantId}
          initial={editing.record}
          isNew={editing.isNew}
          layout={layout}
          onSave={savePrinter}
          onClose={() => setEditing(null)}
        />
      ) : null}
      {deleting ? (
        <ConfirmDialog
          title="Yazıcıyı sil"
          text={`${deleting.name} yazıcısı silinsin mi?`}
          confirmLabel="Sil"
          danger
          onConfirm={() => {
            update({ ...settings, printers: settings.printers.filter((p) => p.id !== deleting.id) });
            setDeleting(null);
          }}
          onCancel={() => setDeleting(null)}
        />
      ) : null}
      {sampleOpen ? (
        <ReceiptPreview
          sheet={sampleSheet()}
          restaurantName={SAMPLE_RESTAURANT}
          layout={layout}
          onPrint={() => printSheet(restaurantId, sampleSheet(), SAMPLE_RESTAURANT)}
          onClose={() => setSampleOpen(false)}
        />
      ) : null}
    </div>
  );
}

function Row({ title, text, error = false, children }: { title: string; text: string; error?: boolean; children: React.ReactNode }) {
  return (
    <div className="vp-printer-setting">
      <div>
        <div className="vp-printer-setting-title">{title}</div>
        <div className={error ? "vp-printer-setting-text vp-printer-error" : "vp-printer-setting-text"}>{text}</div>
      </div>
      {children}
    </div>
  );
}

function Choice<T extends string | number>({ label, options, value, onChange }: { label: string; options: Array<[T, string]>; value: T; onChange(v: T): void }) {
  return (
    <div className="vp-printer-choice" role="group" aria-label={label}>
      {options.map(([v, text]) => (
        <button key={String(v)} type="button" className="vp-button" aria-pressed={value === v} onClick={() => onChange(v)}>
          {text}
        </button>
      ))}
    </div>
  );
}
