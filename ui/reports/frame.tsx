// What every report screen is built from: its data source and period, the
// head with the refresh button, the loading and error views, cards, choice
// fields and the export button.
import { createContext, useContext, useEffect, useState, type ReactNode } from "react";
import type { BranchAccess } from "../core/session";
import { formatLira } from "../core/money";
import { downloadCsv } from "./csv";
import { presetPeriod, type ReportPeriod } from "./period";
import { deliveryReportData, salesReportData, summaryReportData, useReportData, type ReportData, type ReportDataState } from "./reportData";

export interface ReportEnv {
  restaurantId: string;
  branches: BranchAccess[];
  /** Name of the selected (or only) branch: the stock report's warehouse. */
  branchName: string;
  open(key: string): void;
}

export const ReportEnvContext = createContext<ReportEnv>({ restaurantId: "", branches: [], branchName: "", open: () => undefined });
export const useReportEnv = () => useContext(ReportEnvContext);

export const lira = (minor: number): string => formatLira(minor / 100);

/** A report's list and its period; each period change goes to the loader. */
function useSource<T>(make: (restaurantId: string) => ReportData<T>) {
  const { restaurantId } = useReportEnv();
  const [store] = useState(() => make(restaurantId));
  useEffect(() => () => store.dispose(), [store]);
  const state = useReportData(store);
  const [period, setPeriodState] = useState<ReportPeriod>(() => presetPeriod("today"));
  const setPeriod = (next: ReportPeriod) => {
    setPeriodState(next);
    store.changeRange(next.from, next.to);
  };
  return { state, period, setPeriod, reload: store.reload };
}

export const useSalesSource = () => useSource(salesReportData);
export const useDeliverySource = () => useSource(deliveryReportData);
export const useSummarySource = () => useSource(summaryReportData);

interface ReportFrameProps<T> {
  title: string;
  loadingTitle: string;
  loadingLine?: string;
  state: Pick<ReportDataState<T>, "data" | "failure" | "loading">;
  onReload(): void;
  filters?: ReactNode;
  actions?: ReactNode;
  children(data: T): ReactNode;
}

export function ReportFrame<T>({ title, loadingTitle, loadingLine = "Satışlar yükleniyor, lütfen bekleyin.", state, onReload, filters, actions, children }: ReportFrameProps<T>) {
  const busy = state.loading && state.data !== null;
  let body: ReactNode;
  if (state.data !== null) body = children(state.data);
  else if (state.failure !== null && !state.loading)
    body = (
      <div className="vp-report-state" role="alert">
        <h3>Veriler yüklenemedi</h3>
        <p className="vp-report-error">{state.failure}</p>
        <button type="button" className="vp-button" onClick={onReload}>
          Tekrar Dene
        </button>
      </div>
    );
  else
    body = (
      <div className="vp-report-state" role="status">
        <h3>{loadingTitle}</h3>
        <p>{loadingLine}</p>
      </div>
    );
  return (
    <section className="vp-report" aria-label={title}>
      <div className="vp-report-head">
        <h2>{title}</h2>
        <div className="vp-report-tools">
          {actions}
          <button type="button" className="vp-button" disabled={busy} onClick={onReload}>
            {busy ? "Yenileniyor..." : "Raporu Yenile"}
          </button>
        </div>
      </div>
      {filters ? <div className="vp-report-filters">{filters}</div> : null}
      {body}
    </section>
  );
}

export function Cards({ items }: { items: ReadonlyArray<[string, string, string?]> }) {
  return (
    <div className="vp-report-cards">
      {items.map(([label, value, note]) => (
        <div className="vp-report-card" key={label}>
          <span>{label}</span>
          <strong>{value}</strong>
          {note ? <small>{note}</small> : null}
        </div>
      ))}
    </div>
  );
}

interface ChoiceProps {
  label: string;
  value: string;
  all: string;
  options: ReadonlyArray<string | readonly [string, string]>;
  onChange(value: string): void;
}

/** A choice with an "all" entry (value ""). */
export function Choice({ label, value, all, options, onChange }: ChoiceProps) {
  return (
    <label className="vp-report-field">
      {label}
      <select aria-label={label} value={value} onChange={(e) => onChange(e.target.value)}>
        {all ? <option value="">{all}</option> : null}
        {options.map((o) => {
          const [v, text] = typeof o === "string" ? [o, o] : o;
          return (
            <option key={v} value={v}>
              {text}
            </option>
          );
        })}
      </select>
    </label>
  );
}

export function Search({ label, placeholder, value, onChange }: { label: string; placeholder: string; value: string; onChange(v: string): void }) {
  return (
    <label className="vp-report-field">
      {label}
      <input type="search" aria-label={label} placeholder={placeholder} value={value} onChange={(e) => onChange(e.target.value)} />
    </label>
  );
}

export function Tabs<K extends string>({ label, value, tabs, onChange }: { label: string; value: K; tabs: ReadonlyArray<readonly [K, string]>; onChange(v: K): void }) {
  return (
    <div className="vp-report-tabs" role="group" aria-label={label}>
      {tabs.map(([key, text]) => (
        <button key={key} type="button" className="vp-button" aria-pressed={key === value} onClick={() => onChange(key)}>
          {text}
        </button>
      ))}
    </div>
  );
}

export function ExportButton({ label = "Dışa Aktar", fileName, content }: { label?: string; fileName: string; content(): string }) {
  return (
    <button type="button" className="vp-button" onClick={() => downloadCsv(fileName, content())}>
      {label}
    </button>
  );
}

export function Empty({ text }: { text: string }) {
  return <p className="vp-report-muted">{text}</p>;
}

export interface Column<T> {
  head: ReactNode;
  cell(row: T, index: number): ReactNode;
}

export function Table<T>({ label, columns, rows, rowKey, footer }: { label: string; columns: ReadonlyArray<Column<T>>; rows: readonly T[]; rowKey(row: T): string; footer?: ReactNode }) {
  return (
    <table className="vp-report-table" aria-label={label}>
      <thead>
        <tr>
          {columns.map((c, i) => (
            <th key={i}>{c.head}</th>
          ))}
        </tr>
      </thead>
      <tbody>
        {rows.map((row, i) => (
          <tr key={rowKey(row)}>
            {columns.map((c, j) => (
              <td key={j}>{c.cell(row, i)}</td>
            ))}
          </tr>
        ))}
        {footer}
      </tbody>
    </table>
  );
}

/** Filters whose every change returns the report to its first page. */
export function usePagedFilters<F extends object>(initial: F, initialSize: number) {
  const [filters, setFilters] = useState(initial);
  const [page, setPage] = useState(1);
  const [size, setSizeState] = useState(initialSize);
  const set = <K extends keyof F>(key: K) => (value: F[K]) => {
    setFilters((f) => ({ ...f, [key]: value }));
    setPage(1);
  };
  const setSize = (value: number) => {
    setSizeState(value);
    setPage(1);
  };
  return { filters, set, page, setPage, size, setSize, reset: () => (setFilters(initial), setPage(1)) };
}
