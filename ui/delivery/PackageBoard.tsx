// "Paket Servis": the open delivery orders of the restaurant with their status menu,
// detail drawer, cancellation dialog and receipt preview. Also the cash screen's tab
// (hidden while another tab shows: no polling, no realtime, a fetch when shown again).

import { useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { formatLira } from "../core/money";
import { usePackagesRealtime } from "../core/realtime";
import { printSheet } from "../printing/print";
import { readPrinterSettings } from "../printing/printerSettings";
import { ReceiptPreview } from "../printing/ReceiptPreview";
import { BoardLoader } from "./boardLoader";
import {
  ageText,
  BOARD_STATUSES,
  chipCounts,
  filterLabel,
  invoiceSale,
  istanbulTime,
  filterRows,
  indexRows,
  menuChoice,
  PLATFORM_FILTERS,
  rowKey,
  rowStatusId,
  statusButtonText,
  statusTransitions,
} from "./boardRules";
import { changePackageStatus } from "./changePackageStatus";
import { invoiceHandOff } from "./invoiceHandOff";
import { OrderDrawer } from "./OrderDrawer";
import { rowToOrderSheet, toOrderSheet, toPackageRow, type OrderSheet, type PackageRow } from "./orderSheet";
import { fetchPackageList, STATUS_FAILED_TEXT, type RejectionReason } from "./packageApi";
import type { PackageOrder } from "./packageOrder";
import { platformLabel, type PlatformKey } from "./platforms";
import "./packageBoard.css";

export const BOARD_POLL_MS = 15_000;
// Rows drawn at first and added each time the end of the table comes into view, so
// that a keystroke in the search redraws a page, not hundreds of orders.
export const ROWS_PAGE = 60;

export interface PackageBoardProps {
  restaurantId: string;
  restaurantName?: string;
  /** Returns to the main menu; absent in the cash screen's tab. */
  onBack?: () => void;
  /** The cash screen's tab while another tab shows. */
  hidden?: boolean;
  /** The courier section of the drawer (courier dispatch fills it). */
  courierSlot?: (sheet: OrderSheet) => ReactNode;
  /** Buttons beside the title, e.g. the phone order entry. */
  actions?: ReactNode;
  /** Every list the board holds (the phone orders' customer directory is built from it). */
  onOrders?: (orders: PackageOrder[]) => void;
  /** Called when the first fetch for the restaurant has ended, whatever its outcome. */
  onLoaded?: () => void;
  /** Gets the loader so that order creation can share its queue. */
  onLoader?: (loader: BoardLoader, put: (order: PackageOrder) => void, orders: () => PackageOrder[]) => void;
}

interface MenuState {
  row: PackageRow;
  top: number;
  left: number;
}

export function PackageBoard({ restaurantId, restaurantName = "", onBack, hidden = false, courierSlot, actions, onOrders, onLoaded, onLoader }: PackageBoardProps) {
  const [orders, setOrders] = useState<PackageOrder[]>([]);
  const ordersRef = useRef(orders);
  ordersRef.current = orders;
  const [now, setNow] = useState(() => Date.now());
  const [platform, setPlatform] = useState<"Tümü" | PlatformKey>("Tümü");
  const [search, setSearch] = useState("");
  const [busy, setBusy] = useState(false);
  const busyRef = useRef(false);
  const [listError, setListError] = useState("");
  const [drawer, setDrawer] = useState<OrderSheet | null>(null);
  const drawerRef = useRef(drawer);
  drawerRef.current = drawer;
  const [drawerError, setDrawerError] = useState("");
  const [preview, setPreview] = useState<OrderSheet | null>(null);
  const [menu, setMenu] = useState<MenuState | null>(null);
  const loadedRef = useRef(onLoaded);
  loadedRef.current = onLoaded;

  const loader = useMemo(
    () => new BoardLoader((_id, current) => fetchPackageList(restaurantId, current), setOrders, () => loadedRef.current?.()),
    [restaurantId],
  );

  const put = useCallback(
    (order: PackageOrder) => {
      const next = [order, ...ordersRef.current.filter((o) => o.id !== order.id)];
      ordersRef.current = next;
      setOrders(next);
      loader.remember(next);
    },
    [loader],
  );

  useEffect(() => {
    setOrders(loader.switchTo(restaurantId));
    setPlatform("Tümü");
    setSearch("");
    setDrawer(null);
    setPreview(null);
    setMenu(null);
    onLoader?.(loader, put, () => ordersRef.current);
    return () => loader.dispose();
    // onLoader is read once per loader.
  }, [loader]);

  // Shown again after being hidden: fetch at once (mounting fetches through switchTo).
  const wasHidden = useRef(hidden);
  useEffect(() => {
    if (hidden) {
      wasHidden.current = true;
      return;
    }
    if (wasHidden.current) loader.requestFetch();
    wasHidden.current = false;
    setNow(Date.now());
    const timer = setInterval(() => {
      loader.requestFetch();
      setNow(Date.now());
    }, BOARD_POLL_MS);
    return () => clearInterval(timer);
  }, [loader, hidden]);

  usePackagesRealtime(restaurantId, hidden, () => loader.requestFetch());

  useEffect(() => onOrders?.(orders), [orders]);

  const rows = useMemo(() => orders.map(toPackageRow), [orders]);
  const index = useMemo(() => indexRows(rows), [rows]);
  const shown = useMemo(() => filterRows(index, platform, search), [index, platform, search]);
  const [limit, setLimit] = useState(ROWS_PAGE);
  useEffect(() => setLimit(ROWS_PAGE), [platform, search, restaurantId]);
  const more = useRef<HTMLTableRowElement>(null);
  useEffect(() => {
    const sentinel = more.current;
    if (!sentinel || typeof IntersectionObserver === "undefined") return;
    const observer = new IntersectionObserver((entries) => {
      if (entries.some((e) => e.isIntersecting)) setLimit((n) => n + ROWS_PAGE);
    });
    observer.observe(sentinel);
    return () => observer.disconnect();
  }, [shown, limit]);
  const counts = useMemo(() => chipCounts(rows), [rows]);

  const sheetOf = (row: PackageRow): OrderSheet => {
    const full = ordersRef.current.find((o) => o.id === row.id);
    return full ? toOrderSheet(full) : rowToOrderSheet(row);
  };

  const openDrawer = (row: PackageRow) => {
    setDrawerError("");
    setDrawer(sheetOf(row));
  };

  const changeStatus = async (orderId: string, target: number, reason?: RejectionReason) => {
    if (busyRef.current) return;
    busyRef.current = true;
    setBusy(true);
    setDrawerError("");
    setListError("");
    const inDrawer = drawerRef.current?.id === orderId;
    const generation = loader.currentGeneration();
    try {
      const updated = await changePackageStatus(restaurantId, orderId, target, reason);
      if (loader.currentGeneration() !== generation) return;
      put(updated);
      if (updated.status === 4) invoiceHandOff.afterSale(invoiceSale(updated));
      if (inDrawer) setDrawer(updated.status === 4 || updated.status === 5 ? null : toOrderSheet(updated));
    } catch (error) {
      const message = (error instanceof Error && error.message) || STATUS_FAILED_TEXT;
      if (inDrawer) setDrawerError(message);
      else setListError(message);
    } finally {
      busyRef.current = false;
      setBusy(false);
    }
  };

  const openMenu = (row: PackageRow, button: HTMLElement) => {
    const rect = button.getBoundingClientRect();
    setMenu({ row, left: rect.left, top: Math.min(rect.bottom + 6, window.innerHeight - 260) });
  };

  const choose = (row: PackageRow, target: number) => {
    setMenu(null);
    const what = menuChoice(row, target);
    if (what === "drawer") openDrawer(row);
    else if (what === "change") void changeStatus(row.id, target);
  };

  const previewSheet = preview;
  const layout = readPrinterSettings(restaurantId).layout;

  return (
    <div className="vp-board">
      <header className="vp-board-head">
        {onBack ? (
          <button type="button" className="vp-button" onClick={onBack}>
            Ana Menü
          </button>
        ) : null}
        <h1>Paket Servis</h1>
        {restaurantName ? <span className="vp-board-restaurant">{restaurantName}</span> : null}
        <div className="vp-board-actions">{actions}</div>
      </header>
      <div className="vp-board-filters">
        <div className="vp-board-chips" role="group" aria-label="Platform">
          {PLATFORM_FILTERS.map((key) => (
            <button key={key} type="button" className={`vp-chip${platform === key ? " vp-chip-on" : ""}`} aria-pressed={platform === key} onClick={() => setPlatform(key)}>
              {`${filterLabel(key)} (${counts[key]})`}
            </button>
          ))}
        </div>
        <input className="vp-board-search" type="search" placeholder="Sipariş ara..." aria-label="Sipariş ara" value={search} onChange={(e) => setSearch(e.target.value)} />
      </div>
      {listError ? (
        <div className="vp-board-error" role="alert">
          {listError}
        </div>
      ) : null}
      <table className="vp-board-table">
        <thead>
          <tr>
            {["#", "Platform", "Müşteri Adı", "Adres", "Sipariş Zamanı", "Tutar", "Durum", "İşlemler"].map((h) => (
              <th key={h}>{h}</th>
            ))}
          </tr>
        </thead>
        <tbody>
          {shown.length === 0 ? (
            <tr>
              <td colSpan={8} className="vp-board-empty">
                {orders.length === 0 ? "Henüz paket siparişi bulunmuyor." : "Arama veya platform filtresine uygun sipariş bulunamadı."}
              </td>
            </tr>
          ) : (
            shown.slice(0, limit).map((row) => (
              <BoardRow key={rowKey(row)} row={row} now={now} busy={busy} onMenu={openMenu} onPreview={() => setPreview(sheetOf(row))} onOpen={() => openDrawer(row)} />
            ))
          )}
          {shown.length > limit ? (
            <tr ref={more}>
              <td colSpan={8}>
                <button type="button" className="vp-button vp-button-small" onClick={() => setLimit((n) => n + ROWS_PAGE)}>
                  Daha fazla göster
                </button>
              </td>
            </tr>
          ) : null}
        </tbody>
      </table>
      <div className="vp-board-count">{`${shown.length} sipariş gösteriliyor`}</div>

      {menu ? <StatusMenu menu={menu} onChoose={choose} onClose={() => setMenu(null)} /> : null}
      {drawer ? (
        <OrderDrawer
          sheet={drawer}
          busy={busy}
          error={drawerError}
          courierSlot={courierSlot}
          onClose={() => setDrawer(null)}
          onChange={(target, reason) => void changeStatus(drawer.id, target, reason)}
        />
      ) : null}
      {previewSheet ? (
        <ReceiptPreview
          sheet={previewSheet}
          restaurantName={restaurantName}
          layout={layout}
          onPrint={() => printSheet(restaurantId, previewSheet, restaurantName, { source: "package" })}
          onClose={() => setPreview(null)}
        />
      ) : null}
    </div>
  );
}

interface BoardRowProps {
  row: PackageRow;
  now: number;
  busy: boolean;
  onMenu(row: PackageRow, button: HTMLElement): void;
  onPreview(): void;
  onOpen(): void;
}

function BoardRow({ row, now, busy, onMenu, onPreview, onOpen }: BoardRowProps) {
  return (
    <tr data-order-id={row.id}>
      <td>{row.velmorPosId ?? ""}</td>
      <td>{platformLabel(row.platform)}</td>
      <td>
        <div>{row.musteriAdi}</div>
        {row.telefon ? <div className="vp-board-sub">{row.telefon}</div> : null}
      </td>
      <td>{row.adres}</td>
      <td>
        <div>{istanbulTime(row.siparisZamani)}</div>
        <div className="vp-board-sub">{ageText(row.siparisZamani, now)}</div>
      </td>
      <td>
        <div>{formatLira(row.toplamTutar)}</div>
        <div className="vp-board-sub">{row.odemeTuru ?? "Ödeme Türü"}</div>
      </td>
      <td className="vp-board-status">
        <button type="button" className="vp-button vp-button-small" title="Fiş önizleme" onClick={onPreview}>
          Fişi önizle
        </button>
        <button type="button" className={`vp-status-button vp-status-${rowStatusId(row)}`} disabled={busy} aria-haspopup="menu" onClick={(e) => onMenu(row, e.currentTarget)}>
          {statusButtonText(row, now)}
        </button>
      </td>
      <td>
        <button type="button" className="vp-button vp-button-small" onClick={onOpen}>
          Görüntüle
        </button>
      </td>
    </tr>
  );
}

function StatusMenu({ menu, onChoose, onClose }: { menu: MenuState; onChoose(row: PackageRow, target: number): void; onClose(): void }) {
  const ref = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const outside = (e: PointerEvent) => {
      if (ref.current && !ref.current.contains(e.target as Node)) onClose();
    };
    document.addEventListener("pointerdown", outside);
    return () => document.removeEventListener("pointerdown", outside);
  }, [onClose]);
  const current = rowStatusId(menu.row);
  const allowed = statusTransitions(current);
  return (
    <div ref={ref} className="vp-status-menu" role="menu" style={{ top: menu.top, left: menu.left }}>
      {BOARD_STATUSES.map((status, id) => (
        <button key={id} type="button" role="menuitem" disabled={id !== current && !allowed.includes(id)} onClick={() => onChoose(menu.row, id)}>
          {id === current ? "✓ " : ""}
          {status.menu}
        </button>
      ))}
    </div>
  );
}
