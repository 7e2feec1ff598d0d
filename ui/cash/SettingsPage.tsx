// "Kasa Ayarları": the branch's cash rules, role permissions, warnings and printing.
import { useEffect, useState, type ReactNode } from "react";
import { DEVICE_KEYS, readText, writeText } from "../core/storage";
import { loadCashSettings, saveCashSettings } from "./cashApi";
import { PERMISSION_ROWS, validateSettings, type CashSettings } from "./settingsRecords";
import { errorText } from "./useCashState";

const BROWSER_PRINTER = "Tarayıcı yazdırma penceresi";
const TABS = ["Genel Ayarlar", "İşlem Kuralları", "Kullanıcı Yetkileri", "Bildirimler", "Yazdırma"] as const;
type Tab = (typeof TABS)[number];

function editable(s: CashSettings) {
  const { general, optionalRules, rules, permissions, notifications, printing, packageCashToDrawer } = s;
  return JSON.stringify({ general, optionalRules, rules, permissions, notifications, printing, packageCashToDrawer });
}

function Switch({ label, hint, checked, disabled, onChange }: { label: string; hint: string; checked: boolean; disabled: boolean; onChange(v: boolean): void }) {
  return (
    <label className="vp-cash-switch-row">
      <input type="checkbox" role="switch" checked={checked} disabled={disabled} onChange={(e) => onChange(e.target.checked)} />
      <span>
        <strong>{label}</strong>
        <small>{hint}</small>
      </span>
    </label>
  );
}

function Field({ label, error, children }: { label: string; error?: string; children: ReactNode }) {
  return (
    <div className="vp-cash-field">
      <label className="vp-cash-field">
        {label}
        {children}
      </label>
      {error ? <small className="vp-cash-error">{error}</small> : null}
    </div>
  );
}

export function SettingsPage({ onDirtyChange }: { onDirtyChange(dirty: boolean): void }) {
  const [loaded, setLoaded] = useState<{ settings: CashSettings; printer: string } | null>(null);
  const [draft, setDraft] = useState<CashSettings | null>(null);
  const [printer, setPrinter] = useState(BROWSER_PRINTER);
  const [error, setError] = useState<string | null>(null);
  const [tab, setTab] = useState<Tab>("İşlem Kuralları");
  const [saving, setSaving] = useState(false);
  const [message, setMessage] = useState<string | null>(null);

  useEffect(() => {
    let cancelled = false;
    loadCashSettings().then(
      (settings) => {
        if (cancelled) return;
        const stored = readText(DEVICE_KEYS.cashPrinter) || BROWSER_PRINTER;
        setLoaded({ settings, printer: stored });
        setDraft(settings);
        setPrinter(stored);
      },
      (e: unknown) => !cancelled && setError(errorText(e, "Kasa ayarları okunamadı.")),
    );
    return () => {
      cancelled = true;
    };
  }, []);

  const dirty = !!loaded && !!draft && (editable(draft) !== editable(loaded.settings) || printer !== loaded.printer);
  useEffect(() => {
    onDirtyChange(dirty);
    if (!dirty) return;
    const warn = (e: BeforeUnloadEvent) => e.preventDefault();
    window.addEventListener("beforeunload", warn);
    return () => window.removeEventListener("beforeunload", warn);
  }, [dirty, onDirtyChange]);
  useEffect(() => () => onDirtyChange(false), [onDirtyChange]);

  const head = (
    <header className="vp-cash-head">
      <h2>Kasa Ayarları</h2>
      <p>Kasa kurallarını, yetkileri ve bildirimleri tek yerden yönetin.</p>
      {draft ? (
        <>
          <span className="vp-cash-chip">Şube: {draft.branchName}</span>
          <span className="vp-cash-chip">İşletme: {draft.businessName}</span>
        </>
      ) : null}
    </header>
  );
  if (error) return <section className="vp-cash-page">{head}<p className="vp-cash-error" role="alert">{error}</p></section>;
  if (!draft || !loaded) return <section className="vp-cash-page">{head}<p>Yükleniyor…</p></section>;

  const off = !draft.canEdit || saving;
  const errors = validateSettings(draft);
  const valid = Object.keys(errors).length === 0;
  const set = (change: (s: CashSettings) => CashSettings) => setDraft(change(draft));
  const save = async () => {
    setSaving(true);
    try {
      const saved = await saveCashSettings(draft);
      writeText(DEVICE_KEYS.cashPrinter, printer);
      setLoaded({ settings: saved, printer });
      setDraft(saved);
      setMessage("Kasa ayarları kaydedildi.");
    } catch (e) {
      setMessage(errorText(e, "Ayarlar kaydedilemedi."));
    } finally {
      setSaving(false);
    }
  };

  let body: ReactNode;
  if (tab === "Genel Ayarlar")
    body = (
      <section aria-label="Genel Kasa Ayarları">
        <h3>Genel Kasa Ayarları</h3>
        <Field label="Kasa Adı" error={errors.registerName}>
          <input className="vp-input" maxLength={60} disabled={off} value={draft.general.registerName} onChange={(e) => set((s) => ({ ...s, general: { ...s.general, registerName: e.target.value } }))} />
        </Field>
        <dl className="vp-cash-facts">
          <dt>Bağlı Şube</dt>
          <dd>{draft.branchName}</dd>
          <dt>İşletme</dt>
          <dd>{draft.businessName}</dd>
          <dt>Kasa Oturumu</dt>
          <dd>{draft.openSession ? "Bu şubede açık bir oturum var." : "Seçili şubede tek açık oturum tutulur."}</dd>
        </dl>
        <Switch label="Kasa özelliği açık" hint="Kapalıyken kasa oturumu açılamaz, nakit giriş/çıkış ve kapanış yapılmaz; satışlar kasa açılışı beklemeden tamamlanır. Açık oturum varken kapatılamaz." checked={draft.general.isActive} disabled={off} onChange={(v) => set((s) => ({ ...s, general: { ...s.general, isActive: v } }))} />
      </section>
    );
  else if (tab === "İşlem Kuralları")
    body = (
      <>
        <section aria-label="Kasa Kuralları">
          <h3>Kasa Kuralları</h3>
          <Switch label="Kasa açılmadan satışı engelle" hint="Açıkken kasa açılmadan satış tamamlanmaz. Kapalıyken yapılan satışlar sonraki kasaya eklenmez." checked={draft.rules.blockSaleWithoutCash} disabled={off} onChange={(v) => set((s) => ({ ...s, rules: { ...s.rules, blockSaleWithoutCash: v } }))} />
          <Switch label="Nakit giriş / çıkışta açıklama zorunlu" hint="Açıkken açıklama olmadan nakit girişi ve çıkışı kaydedilmez. Tutar her zaman zorunludur." checked={draft.rules.requireMovementDescription} disabled={off} onChange={(v) => set((s) => ({ ...s, rules: { ...s.rules, requireMovementDescription: v } }))} />
          <Switch label="Kasa farkında açıklama zorunlu" hint="Açıkken kasa farkı varsa kapanışta ve ara sayımda açıklama istenir. Fark her durumda hesaplanır." checked={draft.rules.requireDifferenceNote} disabled={off} onChange={(v) => set((s) => ({ ...s, rules: { ...s.rules, requireDifferenceNote: v } }))} />
        </section>
        <section aria-label="İsteğe Bağlı Kurallar">
          <h3>İsteğe Bağlı Kurallar</h3>
          <Switch label="Nakit çıkışında yönetici onayı" hint="Eşik ve üzerindeki nakit çıkışında yönetici PIN'i istenir. Eşik 0 ise her çıkış onay ister." checked={draft.optionalRules.managerApprovalForCashOut} disabled={off} onChange={(v) => set((s) => ({ ...s, optionalRules: { ...s.optionalRules, managerApprovalForCashOut: v } }))} />
          {draft.optionalRules.managerApprovalForCashOut ? (
            <Field label="Onay gerektiren asgari tutar (₺)" error={errors.managerApprovalThreshold}>
              <input className="vp-input" inputMode="decimal" disabled={off} value={draft.optionalRules.managerApprovalThreshold} onChange={(e) => set((s) => ({ ...s, optionalRules: { ...s.optionalRules, managerApprovalThreshold: e.target.value } }))} />
            </Field>
          ) : errors.managerApprovalThreshold ? (
            <small className="vp-cash-error">Onay tutarı: {errors.managerApprovalThreshold}</small>
          ) : null}
          <Switch label="Ara kasa sayımına izin ver" hint="Açıkken Kasa İşlemleri > Ara Kasa Sayımı sayfasından kasa kapanmadan nakit sayılıp beklenenle karşılaştırılır. Kasa bakiyesi değişmez." checked={draft.optionalRules.allowInterimCount} disabled={off} onChange={(v) => set((s) => ({ ...s, optionalRules: { ...s.optionalRules, allowInterimCount: v } }))} />
          <Switch label="Paket sipariş nakitlerini kasaya yaz" hint="Teslim edilen paket siparişinin nakit kısmı kasaya işlenir." checked={draft.packageCashToDrawer} disabled={off} onChange={(v) => set((s) => ({ ...s, packageCashToDrawer: v }))} />
        </section>
      </>
    );
  else if (tab === "Kullanıcı Yetkileri")
    body = (
      <section aria-label="Kullanıcı Yetkileri">
        <table className="vp-cash-table">
          <thead>
            <tr>
              <th>İşlem Yetkisi</th>
              {draft.roles.map((r) => (
                <th key={r.code}>{r.name}</th>
              ))}
            </tr>
          </thead>
          <tbody>
            {PERMISSION_ROWS.map(([key, title]) => (
              <tr key={key}>
                <td>{title}</td>
                {draft.roles.map((r) => {
                  const fixed = key === "editSettings" && r.code === "owner";
                  return (
                    <td key={r.code}>
                      <input
                        type="checkbox"
                        aria-label={`${title} — ${r.name}`}
                        checked={fixed || draft.permissions[key][r.code] === true}
                        disabled={off || fixed}
                        onChange={(e) => set((s) => ({ ...s, permissions: { ...s.permissions, [key]: { ...s.permissions[key], [r.code]: e.target.checked } } }))}
                      />
                    </td>
                  );
                })}
              </tr>
            ))}
          </tbody>
        </table>
        <p className="vp-cash-hint">Yetkiler işletmedeki mevcut rollere yazılır. Yönetici ayar yetkisi kapatılamaz. Kasa açma, kapatma, nakit hareketi, ara sayım ve geçmiş isteklerinde sunucuda da kontrol edilir.</p>
      </section>
    );
  else if (tab === "Bildirimler") {
    const n = draft.notifications;
    const setN = (change: Partial<CashSettings["notifications"]>) => set((s) => ({ ...s, notifications: { ...s.notifications, ...change } }));
    body = (
      <section aria-label="Bildirim ve Uyarılar">
        <h3>Bildirim ve Uyarılar</h3>
        <Switch label="Eksik kasa kapanışında uyarı" hint="Kapanışta nakit eksik çıkarsa panelde uyarı göster." checked={n.shortageAlert} disabled={off} onChange={(v) => setN({ shortageAlert: v })} />
        <Switch label="Fazla kasa kapanışında uyarı" hint="Kapanışta nakit fazla çıkarsa panelde uyarı göster." checked={n.surplusAlert} disabled={off} onChange={(v) => setN({ surplusAlert: v })} />
        <Switch label="Yüksek tutarlı nakit çıkışında uyarı" hint="Belirlenen tutarın üzerindeki nakit çıkışını işaretle." checked={n.highCashOutAlert} disabled={off} onChange={(v) => setN({ highCashOutAlert: v })} />
        {n.highCashOutAlert ? (
          <Field label="Uyarı tutarı (₺)" error={errors.highCashOutThreshold}>
            <input className="vp-input" inputMode="decimal" disabled={off} value={n.highCashOutThreshold} onChange={(e) => setN({ highCashOutThreshold: e.target.value })} />
          </Field>
        ) : null}
        <Switch label="Uzun süre açık kalan kasada uyarı" hint="Kasa belirtilen süre kapanmadıysa kasa ekranında uyarı ver." checked={n.longOpenAlert} disabled={off} onChange={(v) => setN({ longOpenAlert: v })} />
        {n.longOpenAlert ? (
          <Field label="Uyarı süresi (saat)" error={errors.longOpenHours}>
            <input className="vp-input" inputMode="numeric" disabled={off} value={Number.isNaN(n.longOpenHours) ? "" : String(n.longOpenHours)} onChange={(e) => setN({ longOpenHours: /^\d+$/.test(e.target.value) ? Number(e.target.value) : Number.NaN })} />
          </Field>
        ) : null}
      </section>
    );
  } else
    body = (
      <section aria-label="Yazdırma Ayarları">
        <h3>Yazdırma Ayarları</h3>
        <Switch label="Kasa kapanış fişini otomatik yazdır" hint="Kapanış kaydı tamamlanınca tarayıcının yazdırma penceresi açılır." checked={draft.printing.autoPrintClosing} disabled={off} onChange={(v) => set((s) => ({ ...s, printing: { ...s.printing, autoPrintClosing: v } }))} />
        <Switch label="Kasa açılış fişini yazdır" hint="Kasa açıldıktan sonra yazdırma penceresi açılır." checked={draft.printing.printOpening} disabled={off} onChange={(v) => set((s) => ({ ...s, printing: { ...s.printing, printOpening: v } }))} />
        <Field label="Fiş kağıdı genişliği">
          <select className="vp-input" disabled={off} value={draft.printing.paperWidth} onChange={(e) => set((s) => ({ ...s, printing: { ...s.printing, paperWidth: e.target.value === "58" ? "58" : "80" } }))}>
            <option value="58">58 mm</option>
            <option value="80">80 mm</option>
          </select>
        </Field>
        <Field label="Yazıcı">
          <select className="vp-input" disabled={off} value={printer} onChange={(e) => setPrinter(e.target.value)}>
            <option value={BROWSER_PRINTER}>{BROWSER_PRINTER}</option>
          </select>
        </Field>
        <p className="vp-cash-hint">Sessiz yazdırma yok. Yazıcı seçimi bu cihazda kalır. Yazıcı açılmazsa kasa kaydı bozulmaz.</p>
      </section>
    );

  return (
    <section className="vp-cash-page">
      {head}
      {!draft.saved ? <p className="vp-cash-notice">Henüz kaydedilmedi. Varsayılanlar gösteriliyor.</p> : null}
      {!draft.canEdit ? <p className="vp-cash-notice">Bu ayarları değiştirme yetkiniz yok. Yalnızca görüntüleyebilirsiniz.</p> : null}
      <div className="vp-cash-settings">
        <div>
          <div className="vp-cash-filters" role="tablist">
            {TABS.map((t) => (
              <button key={t} type="button" role="tab" aria-selected={tab === t} className={`vp-button${tab === t ? " vp-button-primary" : ""}`} onClick={() => setTab(t)}>
                {t}
              </button>
            ))}
          </div>
          {body}
        </div>
        <aside className="vp-cash-card" aria-label="Kasa Bilgileri">
          <h3>Kasa Bilgileri</h3>
          <dl className="vp-cash-facts">
            <dt>Durum</dt>
            <dd>{draft.general.isActive ? "Açık" : "Kapalı"}</dd>
            <dt>İşletme</dt>
            <dd>{draft.businessName}</dd>
            <dt>Şube</dt>
            <dd>{draft.branchName}</dd>
            <dt>Kasa Adı</dt>
            <dd>{draft.general.registerName.trim() || "—"}</dd>
          </dl>
          <p className="vp-cash-hint">Kasa kuralları kaydedilince satış, nakit hareketi, ara sayım ve kapanışta uygulanır.</p>
          {dirty ? <p>Kaydedilmemiş değişiklikler var.</p> : null}
          {message ? <p role="status">{message}</p> : null}
          <div className="vp-cash-actions">
            <button
              type="button"
              className="vp-button"
              disabled={!dirty || saving}
              onClick={() => {
                setDraft(loaded.settings);
                setPrinter(loaded.printer);
                setMessage("Değişiklikler geri alındı.");
              }}
            >
              Vazgeç
            </button>
            <button type="button" className="vp-button vp-button-primary" disabled={!draft.canEdit || !valid || !dirty || saving} onClick={() => void save()}>
              {saving ? "Kaydediliyor…" : "Değişiklikleri Kaydet"}
            </button>
          </div>
        </aside>
      </div>
    </section>
  );
}
