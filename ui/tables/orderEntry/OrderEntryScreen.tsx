// The table order screen: products on the left, the table's ticket on the
// right. It opens from the table map for one table and one unlocked operator.

import { useCallback, useEffect, useMemo, useState } from "react";
import type { Product } from "../../catalog/records";
import { isSoldOut } from "../../catalog/rules";
import { useCatalog } from "../../catalog/useCatalog";
import { tableLabel } from "../layout";
import type { TableScreenProps } from "../tableScreen";
import { getTickets, subscribeTables } from "../tableSync";
import type { Ticket } from "../ticket";
import { elapsedText } from "./elapsed";
import { addProduct, changeQuantity, editNote, SOLD_OUT_TEXT, type OrderContext } from "./orderActions";
import { MoveTicketDialog } from "./MoveTicketDialog";
import { EMPTY_CHOICE, hasOptions, type Choice } from "./orderLines";
import { ProductList } from "./ProductList";
import { ProductOptionsDialog } from "./ProductOptionsDialog";
import { ALL_CATEGORIES, tableProductView } from "./productList";
import { TicketPanel } from "./TicketPanel";
import { useKitchenBuffer } from "./useKitchenBuffer";
import "./orderEntry.css";

/** What the table map hands over: the table, its label (zone and name), the unlocked operator, the way back. */
export type OrderEntryScreenProps = TableScreenProps;

const ELAPSED_REFRESH_MS = 15_000;

/** Opening another table starts afresh: filter, search, dialogs and notice reset, the buffer is the table's own. */
export function OrderEntryScreen(props: OrderEntryScreenProps) {
  return <OrderScreen key={`${props.restaurantId}\n${props.table.id}`} {...props} />;
}

function useTableTicket(restaurantId: string, tableId: string): Ticket | null {
  const read = useCallback(() => getTickets(restaurantId)[tableId] ?? null, [restaurantId, tableId]);
  const [ticket, setTicket] = useState(read);
  useEffect(() => {
    setTicket(read());
    return subscribeTables(restaurantId, () => setTicket(read()));
  }, [restaurantId, read]);
  return ticket;
}

function useNow(intervalMs: number): number {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    const timer = setInterval(() => setNow(Date.now()), intervalMs);
    return () => clearInterval(timer);
  }, [intervalMs]);
  return now;
}

function OrderScreen({ restaurantId, table, label, operator, onClose }: OrderEntryScreenProps) {
  const tableId = table.id;
  const operatorName = operator.name;
  const catalog = useCatalog(restaurantId);
  const view = useMemo(() => tableProductView(catalog), [catalog]);
  const ticket = useTableTicket(restaurantId, tableId);
  const now = useNow(ELAPSED_REFRESH_MS);
  const { buffer, followMove } = useKitchenBuffer(restaurantId, tableId, label);
  const [categoryId, setCategoryId] = useState(ALL_CATEGORIES);
  const [search, setSearch] = useState("");
  const [notice, setNotice] = useState("");
  const [options, setOptions] = useState<Product | null>(null);
  const [moving, setMoving] = useState(false);

  const ctx: OrderContext = { restaurantId, tableId, operatorName, buffer };
  const lines = ticket?.lines ?? [];

  const add = (product: Product, choice: Choice): boolean => {
    const refused = addProduct(ctx, product, choice);
    setNotice(refused ?? "");
    return refused === null;
  };

  const pick = useCallback(
    (product: Product) => {
      if (isSoldOut(product)) setNotice(SOLD_OUT_TEXT);
      else if (hasOptions(catalog, product)) {
        setNotice("");
        setOptions(product);
      } else setNotice(addProduct({ restaurantId, tableId, operatorName, buffer }, product, EMPTY_CHOICE) ?? "");
    },
    [catalog, restaurantId, tableId, operatorName, buffer],
  );

  return (
    <div className="vp-oe-screen">
      <header className="vp-oe-header">
        <button type="button" className="vp-button" onClick={onClose}>
          Masalar
        </button>
        {/* The label: two zones may each hold a table "5". */}
        <h1>{label}</h1>
        <span className="vp-oe-muted">{elapsedText(ticket?.openedAt ?? null, now)}</span>
      </header>
      <div className="vp-oe-body">
        <ProductList
          view={view}
          categoryId={categoryId}
          search={search}
          onCategory={setCategoryId}
          onSearch={setSearch}
          onPick={pick}
        />
        <TicketPanel
          lines={lines}
          catalog={catalog}
          notice={options ? "" : notice}
          onQuantity={(lineId, qty) => setNotice(changeQuantity(ctx, lineId, qty) ?? "")}
          onNote={(lineId, note) => editNote(ctx, lineId, note)}
          onMove={() => setMoving(true)}
        />
      </div>
      {options ? (
        <ProductOptionsDialog
          variant="table"
          channel="table"
          product={options}
          catalog={catalog}
          notice={notice}
          onCancel={() => {
            setOptions(null);
            setNotice("");
          }}
          onSubmit={(choice) => {
            if (add(options, choice)) setOptions(null);
          }}
        />
      ) : null}
      {moving ? (
        <MoveTicketDialog
          restaurantId={restaurantId}
          tableId={tableId}
          label={label}
          onMoved={(zone, target) => {
            // Units ordered in the last seconds are cooked for the table the guests sit at now.
            followMove({ tableId: target.id, label: tableLabel(zone.name, target.name) });
            onClose();
          }}
          onClose={() => setMoving(false)}
        />
      ) : null}
    </div>
  );
}
