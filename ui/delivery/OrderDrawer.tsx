// "Sipariş Detayı": one order's sheet with its actions, and the cancellation
// dialog that asks the reason a platform needs.

import { useEffect, useRef, useState, type ReactNode } from "react";
import { formatLira } from "../core/money";
import { BOARD_STATUSES, CANCEL_REASONS, istanbulDateTime, statusTone } from "./boardRules";
import { sheetSubtotal, type OrderSheet } from "./orderSheet";
import type { RejectionReason } from "./packageApi";
import { roundMoney } from "./packageText";

export interface OrderDrawerProps {
  sheet: OrderSheet;
  busy: boolean;
  error: string;
  courierSlot?: (sheet: OrderSheet) => ReactNode;
  onClose(): void;
  onChange(target: number, reason?: RejectionReason): void;
}

const money = (n: number) => formatLira(roundMoney(n));

export function OrderDrawer({ sheet, busy, error, courierSlot, onClose, onChange }: OrderDrawerProps) {
  const [cancelling, setCancelling] = useState(false);
  const [reason, setReason] = useState<RejectionReason | null>(null);
  const closeRef = useRef<HTMLButtonElement>(null);
  const status = sheet.durumId ?? 0;

  // A new order, status or opening starts the dialog afresh.
  useEffect(() => {
    setCancelling(false);
    setReason(null);
  }, [sheet.id, status]);

  useEffect(() => {
    closeRef.current?.focus();
    const before = document.body.style.overflow;
    document.body.style.overflow = "hidden";
    return () => {
      document.body.style.overflow = before;
    };
  }, []);

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== "Escape") return;
      if (cancelling) setCancelling(false);
      else onClose();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [cancelling, onClose]);

  const subtotal = sheetSubtotal(sheet.urunler);
  const actions = BOARD_STATUSES[status]?.actions ?? [];
  const place = [sheet.ilce, sheet.il].filter(Boolean).join(" / ");

  return (
    <div className="vp-drawer-layer">
      <button type="button" className="vp-drawer-backdrop" aria-label="Sipariş detayını kapat" onClick={onClose} />
      <aside className="vp-drawer" role="dialog" aria-modal="true" aria-label="Sipariş Detayı">
        <header className="vp-drawer-head">
          <h2>Sipariş Detayı</h2>
          <button ref={closeRef} type="button" className="vp-icon-button" aria-label="Pencereyi kapat" onClick={onClose}>
            ×
          </button>
        </header>
        <div className="vp-drawer-body">
          <section className="vp-drawer-summary">
            <div className="vp-drawer-number">{`#${sheet.siparisNo}`}</div>
            <span className={`vp-status-chip vp-tone-${statusTone(sheet.durum)}`}>{sheet.durum}</span>
            <div>
              <div className="vp-caption">Sipariş Zamanı</div>
              <div>{istanbulDateTime(sheet.siparisTarihi)}</div>
            </div>
            <div>
              <div className="vp-caption">Platform</div>
              <div>{sheet.platform}</div>
            </div>
          </section>
          <section>
            <h3>Müşteri Bilgileri</h3>
            <div>{sheet.musteriAdi}</div>
            {sheet.telefon ? <a href={`tel:${sheet.telefon.replace(/[^\d+]/g, "")}`}>{sheet.telefon}</a> : null}
            <div>{sheet.adres}</div>
            {place ? <div className="vp-board-sub">{place}</div> : null}
            {status >= 1 && status <= 3 ? (
              <button type="button" className="vp-button vp-button-danger" disabled={busy} onClick={() => setCancelling(true)}>
                İptal Et
              </button>
            ) : null}
          </section>
          {sheet.musteriNotu ? (
            <section>
              <h3>Müşteri Notu</h3>
              <p>{sheet.musteriNotu}</p>
            </section>
          ) : null}
          <section className="vp-drawer-kinds">
            <div>
              <div className="vp-caption">Sipariş Türü</div>
              <div>{sheet.siparisTuru}</div>
            </div>
            <div>
              <div className="vp-caption">Ödeme Türü</div>
              <div>{sheet.odemeTuru}</div>
            </div>
            <div>
              <div className="vp-caption">Sipariş Kaynağı</div>
              <div>{sheet.kaynak}</div>
            </div>
          </section>
          <section>
            <h3>Sipariş Ürünleri</h3>
            {sheet.urunler.length === 0 ? (
              <p>Ürün bulunamadı.</p>
            ) : (
              <ul className="vp-drawer-products">
                {sheet.urunler.map((p) => (
                  <li key={p.id}>
                    <div className="vp-drawer-line">
                      <span>{`${p.adet} x ${p.ad}`}</span>
                      <span>{money(p.adet * p.birimFiyat)}</span>
                    </div>
                    {(p.secimler ?? []).map((c, i) => (
                      <div key={`s${i}`} className="vp-drawer-line vp-board-sub">
                        <span>{`Seçim : ${c.ad}`}</span>
                        {c.fiyat > 0 ? <span>{money(c.fiyat)}</span> : null}
                      </div>
                    ))}
                    {(p.ekstralar ?? []).map((c, i) => (
                      <div key={`e${i}`} className="vp-drawer-line vp-board-sub">
                        <span>{`+ ${c.ad}`}</span>
                        {c.fiyat > 0 ? <span>{money(c.fiyat)}</span> : null}
                      </div>
                    ))}
                    {(p.cikarilan ?? []).map((text, i) => (
                      <div key={`c${i}`} className="vp-board-sub">{`- ${text}`}</div>
                    ))}
                    {p.not ? <div className="vp-board-sub">{`Not : ${p.not}`}</div> : null}
                  </li>
                ))}
              </ul>
            )}
          </section>
          <section className="vp-drawer-amounts">
            <h3>Tutar Bilgileri</h3>
            <div className="vp-drawer-line">
              <span>Ürün Toplamı</span>
              <span>{money(subtotal)}</span>
            </div>
            <div className="vp-drawer-line">
              <span>İndirim</span>
              <span>{`-${money(sheet.indirim)}`}</span>
            </div>
            <div className="vp-drawer-line">
              <span>Teslimat Ücreti</span>
              <span>{money(sheet.teslimatUcreti)}</span>
            </div>
            <div className="vp-drawer-line vp-drawer-total">
              <span>Genel Toplam</span>
              <span>{money(subtotal - sheet.indirim + sheet.teslimatUcreti)}</span>
            </div>
          </section>
          {courierSlot ? courierSlot(sheet) : null}
        </div>
        {actions.length > 0 ? (
          <footer className="vp-drawer-foot">
            {error ? (
              <div className="vp-board-error" role="alert">
                {error}
              </div>
            ) : null}
            {actions.map((a) => (
              <button key={a.to} type="button" className={`vp-button${a.to === 5 ? " vp-button-danger" : " vp-button-primary"}`} disabled={busy} onClick={() => onChange(a.to)}>
                {a.label}
              </button>
            ))}
          </footer>
        ) : null}
      </aside>
      {cancelling ? (
        <div className="vp-cancel-layer">
          <button type="button" className="vp-drawer-backdrop" aria-label="İptal penceresini kapat" disabled={busy} onClick={() => setCancelling(false)} />
          <div className="vp-cancel-dialog" role="dialog" aria-modal="true" aria-label="İptal sebebi">
            <h3>İptal sebebi</h3>
            <p>Sebebi seçip onaylayın.</p>
            <div className="vp-cancel-reasons">
              {CANCEL_REASONS.map((r) => (
                <button key={r.id} type="button" className={`vp-chip${reason === r.id ? " vp-chip-on" : ""}`} aria-pressed={reason === r.id} disabled={busy} onClick={() => setReason(r.id)}>
                  {r.label}
                </button>
              ))}
            </div>
            {error ? (
              <div className="vp-board-error" role="alert">
                {error}
              </div>
            ) : null}
            <div className="vp-cancel-buttons">
              <button type="button" className="vp-button" disabled={busy} onClick={() => setCancelling(false)}>
                Vazgeç
              </button>
              <button type="button" className="vp-button vp-button-danger" disabled={busy || !reason} onClick={() => reason && onChange(5, reason)}>
                Onayla
              </button>
            </div>
          </div>
        </div>
      ) : null}
    </div>
  );
}
