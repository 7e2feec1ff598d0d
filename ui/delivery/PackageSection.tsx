// The "Paket Servis" section of the main shell: the order board, and phone orders
// entered from it (customer dialog, then the product screen).

import { useEffect, useMemo, useRef, useState } from "react";
import { useCatalog } from "../catalog/useCatalog";
import type { SectionProps } from "../core/shell/sections";
import type { BoardLoader } from "./boardLoader";
import { CustomerDialog } from "./CustomerDialog";
import { toPackageRow } from "./orderSheet";
import type { PackageOrder } from "./packageOrder";
import { PackageBoard } from "./PackageBoard";
import { applyEntry, buildDirectory, entryMatches, NO_ADDRESS, samePhone, type CartLine, type CustomerForm, type CustomerState } from "./phoneOrder";
import { createPhoneOrder, idForDraft, type KeptId, type OrderDraft } from "./phoneOrderCreation";
import { defaultPaymentMethod, PhoneOrderScreen } from "./PhoneOrderScreen";

const DONE_MS = 1400;
const EMPTY_FORM: CustomerForm = { phone: "", name: "", address: "", note: "" };
const EMPTY_STATE: CustomerState = { form: EMPTY_FORM, matched: null, addresses: [], selected: null, addressEntry: true };

/** A call taken at the counter (caller ID): the number, and a key unique to the call. */
export interface IncomingCall {
  phone: string;
  key: string;
}

export const OPEN_ORDER_TEXT = (phone: string) => `Açık sipariş var. Arayan numara: ${phone}. Önce mevcut siparişi tamamlayın.`;

interface BoardHandle {
  loader: BoardLoader;
  put(order: PackageOrder): void;
  orders(): PackageOrder[];
}

export function PackageSection({ restaurant, onBack, incomingCall = null }: SectionProps & { incomingCall?: IncomingCall | null }) {
  const restaurantId = restaurant.id;
  const catalog = useCatalog(restaurantId);
  const board = useRef<BoardHandle | null>(null);
  const [orders, setOrders] = useState<PackageOrder[]>([]);
  const [loaded, setLoaded] = useState(false);
  const handledCalls = useRef(new Set<string>());
  const [mode, setMode] = useState<"list" | "order">("list");
  const [dialog, setDialog] = useState<{ initial: CustomerState; opening: number } | null>(null);
  const openings = useRef(0);
  // Each opening starts a fresh dialog (keyboard closed, aimed at the phone), even over an open one.
  const openDialog = (initial: CustomerState) => setDialog({ initial, opening: ++openings.current });
  const [customer, setCustomer] = useState<CustomerForm | null>(null);
  const [cart, setCart] = useState<CartLine[]>([]);
  const [orderNote, setOrderNote] = useState("");
  const [payment, setPayment] = useState(() => defaultPaymentMethod(restaurantId));
  const [notice, setNotice] = useState("");
  const [creating, setCreating] = useState(false);
  const [done, setDone] = useState(false);
  const kept = useRef<KeptId | null>(null);

  const resetOrder = () => {
    setMode("list");
    setDialog(null);
    setCustomer(null);
    setCart([]);
    setOrderNote("");
    setNotice("");
    setPayment(defaultPaymentMethod(restaurantId));
    kept.current = null;
  };

  useEffect(() => {
    setLoaded(false);
    resetOrder();
  }, [restaurantId]);

  // Leaving for the main menu drops the order being entered, as a fresh mount would.
  const leave = onBack
    ? () => {
        resetOrder();
        onBack();
      }
    : undefined;

  useEffect(() => {
    if (!done) return;
    const timer = setTimeout(() => setDone(false), DONE_MS);
    return () => clearTimeout(timer);
  }, [done]);

  const directory = useMemo(() => buildDirectory(orders.map(toPackageRow)), [orders]);

  const startNew = (initial: CustomerState = EMPTY_STATE) => {
    setCustomer(null);
    setCart([]);
    setOrderNote("");
    setNotice("");
    setPayment(defaultPaymentMethod(restaurantId));
    openDialog(initial);
  };

  // A call opens a new order for the caller, unless an order is being entered.
  useEffect(() => {
    if (!incomingCall || handledCalls.current.has(incomingCall.key)) return;
    const entry = directory.find((e) => samePhone(e.phone, incomingCall.phone)) ?? null;
    if (!loaded && !entry) return; // the caller may be among the orders still loading
    handledCalls.current.add(incomingCall.key);
    if (mode === "order" && cart.length > 0) {
      setNotice(OPEN_ORDER_TEXT(incomingCall.phone));
      return;
    }
    const withPhone: CustomerState = { ...EMPTY_STATE, form: { ...EMPTY_FORM, phone: incomingCall.phone } };
    startNew(entry ? applyEntry(withPhone, entry) : withPhone);
  }, [incomingCall, directory, loaded]);

  const editCustomer = () => {
    if (!customer) return;
    const entry = directory.find((e) => entryMatches(e, customer.phone, customer.name)) ?? null;
    const addresses = [...(entry?.addresses ?? [])];
    const own = customer.address && customer.address !== NO_ADDRESS;
    if (own && !addresses.some((a) => a.address === customer.address)) addresses.unshift({ address: customer.address });
    const index = addresses.findIndex((a) => a.address === customer.address);
    openDialog({ form: customer, matched: entry, addresses, selected: index >= 0 ? index : null, addressEntry: index < 0 });
  };

  const create = async (draft: OrderDraft) => {
    const handle = board.current;
    if (!handle || creating) return;
    setCreating(true);
    kept.current = idForDraft(kept.current, draft, () => crypto.randomUUID());
    try {
      await createPhoneOrder(
        { restaurantId, district: restaurant.district, city: restaurant.city, catalog, loader: handle.loader, orders: handle.orders, put: handle.put },
        kept.current.id,
        draft,
        Date.now(),
      );
      kept.current = null;
      setCart([]);
      setCustomer(null);
      setOrderNote("");
      setPayment(defaultPaymentMethod(restaurantId));
      setNotice("");
      setDone(true);
      setMode("list");
    } catch (error) {
      setNotice(error instanceof Error ? error.message : "");
    } finally {
      setCreating(false);
    }
  };

  return (
    <>
      <div hidden={mode !== "list"}>
        <PackageBoard
          restaurantId={restaurantId}
          restaurantName={restaurant.name}
          onBack={leave}
          onOrders={setOrders}
          onLoaded={() => setLoaded(true)}
          onLoader={(loader, put, current) => (board.current = { loader, put, orders: current })}
          actions={
            <button type="button" className="vp-button vp-button-primary" onClick={() => startNew()}>
              Yeni Sipariş
            </button>
          }
        />
      </div>
      {mode === "order" && customer ? (
        <PhoneOrderScreen
          restaurantId={restaurantId}
          catalog={catalog}
          customer={customer}
          cart={cart}
          onCart={setCart}
          orderNote={orderNote}
          onOrderNote={setOrderNote}
          payment={payment}
          onPayment={setPayment}
          creating={creating}
          notice={notice}
          onNotice={setNotice}
          onEditCustomer={editCustomer}
          onBackToList={() => setMode("list")}
          onBack={leave}
          onCreate={(draft) => void create(draft)}
        />
      ) : null}
      {dialog ? (
        <CustomerDialog
          key={dialog.opening}
          directory={directory}
          initial={dialog.initial}
          onCancel={() => setDialog(null)}
          onConfirm={(confirmed) => {
            setCustomer(confirmed);
            setDialog(null);
            setMode("order");
          }}
        />
      ) : null}
      {creating ? (
        <div className="vp-busy-overlay" role="status">
          İşleniyor…
        </div>
      ) : null}
      {done ? (
        <div className="vp-busy-overlay" role="status">
          Sipariş oluşturuldu
        </div>
      ) : null}
    </>
  );
}
