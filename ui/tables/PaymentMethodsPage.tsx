// Settings page "Ödeme Türleri": which payment methods each sales channel offers on this computer.

import { useEffect, useMemo, useState } from "react";
import { WINDOW_EVENTS } from "../core/storage";
import {
  PAYMENT_METHODS,
  readEnabledMethodIds,
  SALES_CHANNELS,
  saveEnabledMethods,
  toggleMethod,
  type PaymentIconKind,
  type SalesChannel,
} from "./paymentMethods";
import "./paymentMethods.css";

const ICONS: Record<PaymentIconKind, string> = { cash: "💵", card: "💳", mixed: "🔀", account: "📒", other: "🏷️" };

export interface PaymentMethodsPageProps {
  restaurant: { id: string } | null;
}

export function PaymentMethodsPage({ restaurant }: PaymentMethodsPageProps) {
  const restaurantId = restaurant?.id ?? null;
  const [ids, setIds] = useState(() => readEnabledMethodIds(restaurantId));
  const [query, setQuery] = useState("");
  const [onlyInUse, setOnlyInUse] = useState(false);
  const [message, setMessage] = useState("");

  useEffect(() => {
    setIds(readEnabledMethodIds(restaurantId));
    const reread = () => setIds(readEnabledMethodIds(restaurantId));
    window.addEventListener(WINDOW_EVENTS.settingsChanged, reread);
    return () => window.removeEventListener(WINDOW_EVENTS.settingsChanged, reread);
  }, [restaurantId]);

  const search = query.trim().toLocaleLowerCase("tr-TR");
  const rows = useMemo(
    () =>
      PAYMENT_METHODS.filter((m) => {
        if (onlyInUse && !SALES_CHANNELS.some((c) => ids[c.id].includes(m.id))) return false;
        return search === "" || m.name.toLocaleLowerCase("tr-TR").includes(search) || String(m.id) === search;
      }),
    [ids, onlyInUse, search],
  );

  const toggle = (channel: SalesChannel, id: number) => {
    const result = toggleMethod(ids, channel, id);
    if (!result.ok) {
      setMessage(result.message);
      return;
    }
    setMessage("");
    setIds(result.ids);
    saveEnabledMethods(restaurantId, result.ids);
  };

  const empty = onlyInUse && search === "" ? "Hiçbir kanalda kullanımda ödeme türü yok." : "Aramaya uygun ödeme türü yok.";

  return (
    <div className="vp-payments">
      <h2>Ödeme Türleri</h2>
      <p className="vp-payments-lead">Her kanalda hangi ödeme türlerinin görüneceğini seçin.</p>
      <div className="vp-payments-tools">
        <input
          className="vp-input"
          type="search"
          placeholder="Ödeme türü ara"
          aria-label="Ödeme türü ara"
          value={query}
          onChange={(e) => setQuery(e.target.value)}
        />
        <div role="group" aria-label="Filtre" className="vp-payments-filter">
          <button type="button" className="vp-button" aria-pressed={!onlyInUse} onClick={() => setOnlyInUse(false)}>
            Tümü
          </button>
          <button type="button" className="vp-button" aria-pressed={onlyInUse} onClick={() => setOnlyInUse(true)}>
            Kullanımda
          </button>
        </div>
      </div>
      {message ? (
        <p className="vp-error" role="alert">
          {message}
        </p>
      ) : null}
      {rows.length === 0 ? (
        <p className="vp-payments-empty">{empty}</p>
      ) : (
        <table className="vp-payments-table">
          <thead>
            <tr>
              <th scope="col">Ödeme Türü</th>
              {SALES_CHANNELS.map((c) => (
                <th scope="col" key={c.id}>
                  <div>{c.title}</div>
                  <small>{ids[c.id].length} aktif</small>
                </th>
              ))}
            </tr>
          </thead>
          <tbody>
            {rows.map((m) => (
              <tr key={m.id}>
                <th scope="row">
                  <span className="vp-payments-icon" aria-hidden="true">
                    {ICONS[m.icon]}
                  </span>
                  <span className="vp-payments-name">{m.name}</span>
                  <small>Kod {m.id}</small>
                </th>
                {SALES_CHANNELS.map((c) => (
                  <td key={c.id}>
                    <input
                      type="checkbox"
                      role="switch"
                      className="vp-payments-switch"
                      aria-label={`${m.name} · ${c.title}`}
                      checked={ids[c.id].includes(m.id)}
                      onChange={() => toggle(c.id, m.id)}
                    />
                  </td>
                ))}
              </tr>
            ))}
          </tbody>
        </table>
      )}
    </div>
  );
}
