// "Yazdırma Yönlendirme": per print event, the (computer, printer) pairs that print it.

import { useEffect, useRef, useState } from "react";
import { EVENT_LABELS, PRINT_EVENTS, type PrintEvent } from "./printJobs";
import {
  hasTarget,
  normalizeRouting,
  readPrintRouting,
  saveRoutingChange,
  targetLabel,
  toggleChange,
  type PrintDevice,
  type RouteTarget,
  type RoutingState,
} from "./printRouting";

const EVENT_TEXTS: Record<PrintEvent, string> = {
  tableOrder: "Masaya ürün eklenince yeni ürünlerin fişi basılır.",
  bill: 'Masa hesabında "Adisyon Yazdır"a basılınca basılır.',
  package: "Yeni paket siparişi (platform veya elle) geldiğinde basılır.",
};

const CHIP = { receipt: "Fiş", kitchen: "Mutfak" } as const;

export interface RoutingEditorProps {
  devices: PrintDevice[];
  onMessage(text: string): void;
}

export function RoutingEditor({ devices, onMessage }: RoutingEditorProps) {
  const [state, setState] = useState<RoutingState>({ revision: 0, routing: normalizeRouting(null) });
  const stateRef = useRef(state);
  const saving = useRef(false);
  const alive = useRef(true);

  const show = (next: RoutingState) => {
    stateRef.current = next;
    if (alive.current) setState(next);
  };

  useEffect(() => {
    alive.current = true;
    readPrintRouting().then(show, (error: Error) => alive.current && onMessage(error.message));
    return () => {
      alive.current = false;
    };
    // Read once on opening.
  }, []);

  const press = async (event: PrintEvent, target: RouteTarget) => {
    if (saving.current) return;
    saving.current = true;
    onMessage("");
    try {
      const current = stateRef.current;
      const result = await saveRoutingChange(current, toggleChange(current.routing, event, target), show);
      show(result.state);
      if (!result.ok && alive.current) onMessage(result.message);
    } finally {
      saving.current = false;
    }
  };

  const candidates = devices.flatMap((device) => device.printers.map((printer) => ({ device, printer })));
  const routing = state.routing;
  const nothing = candidates.length === 0 && PRINT_EVENTS.every((e) => routing[e].length === 0);

  return (
    <section className="vp-printer-section" aria-label="Yazdırma Yönlendirme">
      <h3>Yazdırma Yönlendirme</h3>
      <p className="vp-printer-lead">Hangi olayın hangi bilgisayardaki yazıcıdan çıkacağını seçin. Birden fazla yazıcı seçebilirsiniz.</p>
      {nothing ? (
        <p className="vp-printer-empty">Henüz yazıcı bildiren bilgisayar yok. Yazıcıyı kullanacağı bilgisayarda yukarıdan ekleyin; burada otomatik görünür.</p>
      ) : (
        PRINT_EVENTS.map((event) => {
          const stale = routing[event].filter(
            (t) => !candidates.some((c) => c.device.deviceId === t.deviceId && c.printer.id === t.printerId),
          );
          return (
            <div className="vp-routing-event" key={event} role="group" aria-label={EVENT_LABELS[event]}>
              <div className="vp-printer-setting-title">{EVENT_LABELS[event]}</div>
              <div className="vp-printer-setting-text">{EVENT_TEXTS[event]}</div>
              <div className="vp-routing-targets">
                {candidates.map(({ device, printer }) => {
                  const target = { deviceId: device.deviceId, printerId: printer.id };
                  const label = `${device.name} · ${printer.name}`;
                  return (
                    <button
                      key={`${device.deviceId}/${printer.id}`}
                      type="button"
                      role="switch"
                      aria-checked={hasTarget(routing, event, target)}
                      aria-label={label}
                      className="vp-routing-target"
                      onClick={() => void press(event, target)}
                    >
                      <span className={`vp-routing-dot${device.online ? " vp-routing-online" : ""}`} aria-hidden="true" />
                      {label}
                      <span className="vp-routing-chip">{CHIP[printer.role]}</span>
                    </button>
                  );
                })}
                {stale.map((target) => (
                  <button
                    key={`stale-${target.deviceId}/${target.printerId}`}
                    type="button"
                    className="vp-routing-target vp-routing-stale"
                    onClick={() => void press(event, target)}
                  >
                    {targetLabel(devices, target)} (kaldır)
                  </button>
                ))}
              </div>
              {routing[event].length === 0 ? <p className="vp-printer-empty">Seçili yazıcı yok, fiş basılmaz.</p> : null}
            </div>
          );
        })
      )}
    </section>
  );
}
