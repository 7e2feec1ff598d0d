// The period choice every report shares: two date-time fields with a month
// calendar and the four presets.
import { useEffect, useRef, useState } from "react";
import { localDate, PRESET_LABELS, presetPeriod, shownDateTime, type ReportPeriod } from "./period";

const MONTHS = ["Ocak", "Şubat", "Mart", "Nisan", "Mayıs", "Haziran", "Temmuz", "Ağustos", "Eylül", "Ekim", "Kasım", "Aralık"];
const WEEKDAYS = ["Pt", "Sa", "Ça", "Pe", "Cu", "Ct", "Pz"];
const pad = (n: number) => String(n).padStart(2, "0");

/** The 42 days of the six-week grid of a month, starting on a Monday. */
export function calendarDays(year: number, month: number): Date[] {
  const first = new Date(year, month, 1);
  const start = new Date(year, month, 1 - ((first.getDay() + 6) % 7));
  return Array.from({ length: 42 }, (_, i) => new Date(start.getFullYear(), start.getMonth(), start.getDate() + i));
}

interface DateTimeFieldProps {
  label: string;
  value: string;
  withTime: boolean;
  /** The time a picked day gets when the field shows no time (00:00 or 23:59). */
  dayTime: string;
  minDate?: string;
  maxDate?: string;
  onChange(value: string): void;
}

function DateTimeField({ label, value, withTime, dayTime, minDate, maxDate, onChange }: DateTimeFieldProps) {
  const [open, setOpen] = useState(false);
  const chosen = value.slice(0, 10);
  const [view, setView] = useState(() => {
    const d = chosen ? new Date(`${chosen}T00:00`) : new Date();
    return { year: d.getFullYear(), month: d.getMonth() };
  });
  const box = useRef<HTMLDivElement>(null);

  useEffect(() => {
    if (!open) return;
    const onKey = (e: KeyboardEvent) => e.key === "Escape" && setOpen(false);
    const onDown = (e: MouseEvent) => {
      if (box.current && !box.current.contains(e.target as Node)) setOpen(false);
    };
    window.addEventListener("keydown", onKey);
    document.addEventListener("mousedown", onDown);
    return () => {
      window.removeEventListener("keydown", onKey);
      document.removeEventListener("mousedown", onDown);
    };
  }, [open]);

  const time = withTime && value ? value.slice(11, 16) : dayTime;
  const today = localDate(new Date());
  const shift = (by: number) => setView((v) => ({ year: v.year + Math.floor((v.month + by) / 12), month: (v.month + by + 12) % 12 }));
  const allowed = (day: string) => (!minDate || day >= minDate) && (!maxDate || day <= maxDate);
  const setTime = (hh: string, mm: string) => chosen && onChange(`${chosen}T${hh}:${mm}`);

  return (
    <div className="vp-datetime" ref={box}>
      <span className="vp-report-field">
        {label}
        <button type="button" className="vp-datetime-button" aria-label={label} aria-expanded={open} onClick={() => setOpen(!open)}>
          {value ? (withTime ? shownDateTime(value) : shownDateTime(value).slice(0, 10)) : "Tarih seçin"}
        </button>
      </span>
      {open ? (
        <div className="vp-calendar" role="dialog" aria-label={`${label} takvimi`}>
          <div>
            <div className="vp-report-head">
              <button type="button" className="vp-button" aria-label="Önceki ay" onClick={() => shift(-1)}>
                ‹
              </button>
              <strong>
                {MONTHS[view.month]} {view.year}
              </strong>
              <button type="button" className="vp-button" aria-label="Sonraki ay" onClick={() => shift(1)}>
                ›
              </button>
            </div>
            <div className="vp-calendar-days">
              {WEEKDAYS.map((w) => (
                <span key={w}>{w}</span>
              ))}
              {calendarDays(view.year, view.month).map((d) => {
                const day = localDate(d);
                return (
                  <button
                    key={day}
                    type="button"
                    aria-label={day}
                    aria-selected={day === chosen}
                    data-today={day === today}
                    data-outside={d.getMonth() !== view.month}
                    disabled={!allowed(day)}
                    onClick={() => onChange(`${day}T${time}`)}
                  >
                    {d.getDate()}
                  </button>
                );
              })}
            </div>
            <div className="vp-report-tools">
              <button
                type="button"
                className="vp-button"
                onClick={() => {
                  const now = new Date();
                  onChange(`${localDate(now)}T${withTime ? `${pad(now.getHours())}:${pad(now.getMinutes())}` : dayTime}`);
                }}
              >
                Şimdi
              </button>
              <button type="button" className="vp-button" onClick={() => setOpen(false)}>
                Tamam
              </button>
            </div>
          </div>
          {withTime ? (
            <>
              <div className="vp-calendar-column" aria-label="Saat">
                <strong>Saat</strong>
                {Array.from({ length: 24 }, (_, h) => pad(h)).map((hh) => (
                  <button key={hh} type="button" className="vp-button" aria-selected={time.slice(0, 2) === hh} onClick={() => setTime(hh, time.slice(3, 5))}>
                    {hh}
                  </button>
                ))}
              </div>
              <div className="vp-calendar-column" aria-label="Dk">
                <strong>Dk</strong>
                {Array.from({ length: 60 }, (_, m) => pad(m)).map((mm) => (
                  <button key={mm} type="button" className="vp-button" aria-selected={time.slice(3, 5) === mm} onClick={() => setTime(time.slice(0, 2), mm)}>
                    {mm}
                  </button>
                ))}
              </div>
            </>
          ) : null}
        </div>
      ) : null}
    </div>
  );
}

interface PeriodFilterProps {
  value: ReportPeriod;
  onChange(period: ReportPeriod): void;
  /** Without time a hand-picked period runs from 00:00 of its first day to 23:59 of its last. */
  withTime?: boolean;
}

export function PeriodFilter({ value, onChange, withTime = true }: PeriodFilterProps) {
  const pick = (from: string, to: string) => {
    if (from > to) return;
    onChange({ from, to, preset: "custom" });
  };
  return (
    <div className="vp-period">
      <DateTimeField
        label="Başlangıç tarihi"
        value={value.from}
        withTime={withTime}
        dayTime="00:00"
        maxDate={value.to.slice(0, 10)}
        onChange={(from) => pick(from, value.to)}
      />
      <DateTimeField
        label="Bitiş tarihi"
        value={value.to}
        withTime={withTime}
        dayTime="23:59"
        minDate={value.from.slice(0, 10)}
        onChange={(to) => pick(value.from, to)}
      />
      <div className="vp-period-presets" role="group" aria-label="Tarih aralığı">
        {PRESET_LABELS.map(([key, label]) => (
          <button key={key} type="button" className="vp-button" aria-pressed={value.preset === key} onClick={() => onChange(presetPeriod(key))}>
            {label}
          </button>
        ))}
      </div>
    </div>
  );
}
