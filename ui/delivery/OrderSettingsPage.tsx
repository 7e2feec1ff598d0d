// "Sipariş Ayarları": this computer's new-order sound, the default payment of
// phone orders and the automatic status steps. Every change is saved at once.

import { useEffect, useState } from "react";
import type { SettingsSectionProps } from "../settings/settingsSections";
import { playNotificationSound } from "./notificationSound";
import {
  clampMinutes,
  DEFAULT_PAYMENTS,
  readOrderSettings,
  SOUND_COUNT,
  stepsOutOfOrder,
  writeOrderSettings,
  type AutoStepName,
  type OrderSettings,
} from "./orderSettings";
import "./orderSettings.css";

const STEP_TEXTS: ReadonlyArray<{ name: AutoStepName; title: string; text: string }> = [
  { name: "prepared", title: "Otomatik Hazırlandı", text: "Hazırlanıyor aşamasındaki sipariş, süre dolunca Hazırlandı olur." },
  { name: "onTheWay", title: "Otomatik Yolda", text: "Hazırlandı aşamasındaki sipariş, süre dolunca Yolda olur." },
  {
    name: "delivered",
    title: "Otomatik Teslim Edildi",
    text: "Yolda aşamasındaki sipariş, süre dolunca Teslim Edildi olur (stok ve nakit kaydı normal teslimdeki gibi işlenir).",
  },
];

export function OrderSettingsPage({ restaurant }: Pick<SettingsSectionProps, "restaurant">) {
  const restaurantId = restaurant?.id ?? null;
  const [settings, setSettings] = useState<OrderSettings>(() => readOrderSettings(restaurantId));
  useEffect(() => setSettings(readOrderSettings(restaurantId)), [restaurantId]);

  const update = (next: OrderSettings) => {
    setSettings(next);
    writeOrderSettings(restaurantId, next);
  };
  const setStep = (name: AutoStepName, change: Partial<OrderSettings["autoStatus"][AutoStepName]>) =>
    update({ ...settings, autoStatus: { ...settings.autoStatus, [name]: { ...settings.autoStatus[name], ...change } } });
  const percent = Math.round(settings.volume * 100);

  return (
    <div className="vp-order-settings">
      <h2>Sipariş Ayarları</h2>
      <p>Yeni sipariş bildirimini ve sipariş girişindeki varsayılanları belirleyin.</p>

      <section className="vp-settings-panel">
        <header>
          <h3>Yeni Sipariş Bildirimi</h3>
          <span className="vp-badge">{settings.sound ? "Ses açık" : "Ses kapalı"}</span>
        </header>
        <label className="vp-switch-row">
          <span>
            <strong>Bildirim sesi</strong>
            <br />
            Trendyol, Yemeksepeti gibi bir platformdan yeni sipariş geldiğinde ses çal.
          </span>
          <input type="checkbox" role="switch" aria-label="Yeni sipariş sesi" checked={settings.sound} onChange={(e) => update({ ...settings, sound: e.target.checked })} />
        </label>
        <div>
          <strong>Ses seçimi</strong> <span className="vp-board-sub">Dinlemek için bir sese basın.</span>
          <div className="vp-sound-buttons">
            {Array.from({ length: SOUND_COUNT }, (_, i) => i + 1).map((n) => (
              <button
                key={n}
                type="button"
                className={`vp-chip${settings.soundId === n ? " vp-chip-on" : ""}`}
                aria-pressed={settings.soundId === n}
                disabled={!settings.sound}
                onClick={() => {
                  update({ ...settings, soundId: n });
                  playNotificationSound(n, settings.volume);
                }}
              >
                {`Ses ${n}`}
              </button>
            ))}
          </div>
        </div>
        <label className="vp-volume">
          <strong>Ses seviyesi</strong>
          <input
            type="range"
            min={10}
            max={100}
            step={5}
            value={percent}
            disabled={!settings.sound}
            aria-label="Ses seviyesi"
            onChange={(e) => update({ ...settings, volume: Number(e.target.value) / 100 })}
            onPointerUp={() => playNotificationSound(settings.soundId, settings.volume)}
            onKeyUp={() => playNotificationSound(settings.soundId, settings.volume)}
          />
          <span>{`%${percent}`}</span>
        </label>
      </section>

      <section className="vp-settings-panel">
        <header>
          <h3>Paket Sipariş Girişi</h3>
        </header>
        <label>
          <strong>Varsayılan ödeme türü</strong>
          <div className="vp-board-sub">Yeni paket siparişi açıldığında seçili gelen ödeme türü.</div>
          <select value={settings.defaultPayment} onChange={(e) => update({ ...settings, defaultPayment: e.target.value as OrderSettings["defaultPayment"] })}>
            {DEFAULT_PAYMENTS.map((p) => (
              <option key={p} value={p}>
                {p}
              </option>
            ))}
          </select>
        </label>
        <p className="vp-board-sub">Seçilen tür, Ödeme Türleri ayarlarında Paket Servis için kapalıysa listedeki ilk açık tür kullanılır.</p>
      </section>

      <section className="vp-settings-panel">
        <header>
          <h3>Otomatik Sipariş Durumu (Paket Servis)</h3>
          <span className="vp-board-sub">Süreler sipariş geldiği andan itibaren sayılır</span>
        </header>
        {STEP_TEXTS.map(({ name, title, text }) => {
          const step = settings.autoStatus[name];
          return (
            <div className="vp-step" key={name}>
              <label className="vp-switch-row">
                <span>
                  <strong>{title}</strong>
                  <br />
                  {text}
                </span>
                <input type="checkbox" role="switch" aria-label={title} checked={step.enabled} onChange={(e) => setStep(name, { enabled: e.target.checked })} />
              </label>
              <div className="vp-step-minutes">
                <span>Sipariş geldikten</span>
                <button type="button" className="vp-button vp-button-small" disabled={!step.enabled} onClick={() => setStep(name, { minutes: clampMinutes(step.minutes - 1) })}>
                  −
                </button>
                <input
                  inputMode="numeric"
                  aria-label={`${title} dakika`}
                  disabled={!step.enabled}
                  value={step.minutes}
                  onChange={(e) => {
                    const digits = e.target.value.replace(/\D/g, "");
                    const value = Number(digits);
                    if (value > 0) setStep(name, { minutes: clampMinutes(value) });
                  }}
                />
                <button type="button" className="vp-button vp-button-small" disabled={!step.enabled} onClick={() => setStep(name, { minutes: clampMinutes(step.minutes + 1) })}>
                  +
                </button>
                <span>dk sonra</span>
              </div>
            </div>
          );
        })}
        {stepsOutOfOrder(settings.autoStatus) ? (
          <p className="vp-board-error" role="alert">
            Açık olan aşamaların süreleri artan sırada olmalı (Hazırlandı &lt; Yolda &lt; Teslim). Aksi halde sipariş aynı anda birkaç aşama atlar.
          </p>
        ) : (
          <p className="vp-board-sub">
            Onay bekleyen siparişler otomatik ilerletilmez, iptal ve teslim edilmiş siparişlere dokunulmaz. Bu ayar yalnızca bu bilgisayarda çalışır ve uygulama açıkken uygulanır.
          </p>
        )}
      </section>
    </div>
  );
}
