// The product screen of a phone order: products of the delivery channel, the cart
// with its stock checks, the payment method and "Siparişi Oluştur".

import { useEffect, useMemo, useRef, useState } from "react";
import type { Category, Product } from "../catalog/records";
import { categoriesForChannel } from "../catalog/rules";
import { formatLira } from "../core/money";
import { WINDOW_EVENTS } from "../core/storage";
import { ProductOptionsDialog } from "../tables/orderEntry/ProductOptionsDialog";
import { visibleSides, type Choice } from "../tables/orderEntry/orderLines";
import { ACCOUNT_METHOD_ID, CARD_METHOD_ID, CASH_METHOD_ID, enabledMethods, ONLINE_METHOD_ID, type PaymentMethod } from "../tables/paymentMethods";
import { readOrderSettings } from "./orderSettings";
import { lowerTr } from "./packageText";
import { addToCart, cartTotal, lineDescription, NO_ADDRESS, oneMoreAvailable, STOCK_SHORT_TEXT, type CartLine, type CustomerForm } from "./phoneOrder";
import type { OrderDraft } from "./phoneOrderCreation";

const NOTICE_MS = 3500;
export const EMPTY_CART_TEXT = "Sepete ürün ekleyin.";

/**
 * The package methods this computer offers, without "Cari Hesap": an order on
 * account needs the account's debt written with it, which this screen cannot do yet.
 */
export function phoneOrderMethods(restaurantId: string): PaymentMethod[] {
  return enabledMethods(restaurantId, "package").filter((m) => m.id !== ACCOUNT_METHOD_ID);
}

export function defaultPaymentMethod(restaurantId: string): number {
  const wanted = { "Kapıda Kart": CARD_METHOD_ID, Online: ONLINE_METHOD_ID, "Kapıda Nakit": CASH_METHOD_ID }[readOrderSettings(restaurantId).defaultPayment];
  const methods = phoneOrderMethods(restaurantId);
  return methods.some((m) => m.id === wanted) ? wanted : methods[0]?.id ?? CASH_METHOD_ID;
}

export interface PhoneOrderScreenProps {
  restaurantId: string;
  catalog: readonly Category[];
  customer: CustomerForm;
  cart: CartLine[];
  onCart(cart: CartLine[]): void;
  orderNote: string;
  onOrderNote(note: string): void;
  payment: number;
  onPayment(id: number): void;
  creating: boolean;
  notice: string;
  onNotice(text: string): void;
  onEditCustomer(): void;
  onBackToList(): void;
  onBack?: () => void;
  onCreate(draft: OrderDraft): void;
}

export function PhoneOrderScreen(props: PhoneOrderScreenProps) {
  const { restaurantId, catalog, customer, cart, onCart, notice, onNotice } = props;
  const [tab, setTab] = useState("all");
  const [search, setSearch] = useState("");
  const [options, setOptions] = useState<Product | null>(null);
  const [methods, setMethods] = useState(() => phoneOrderMethods(restaurantId));
  const newId = () => crypto.randomUUID();

  useEffect(() => {
    const reread = () => setMethods(phoneOrderMethods(restaurantId));
    window.addEventListener(WINDOW_EVENTS.settingsChanged, reread);
    return () => window.removeEventListener(WINDOW_EVENTS.settingsChanged, reread);
  }, [restaurantId]);

  const noticeTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => {
    if (!notice) return;
    clearTimeout(noticeTimer.current);
    noticeTimer.current = setTimeout(() => onNotice(""), NOTICE_MS);
    return () => clearTimeout(noticeTimer.current);
  }, [notice]);

  const offered = useMemo(() => categoriesForChannel(catalog, "delivery"), [catalog]);
  const products = useMemo(() => offered.flatMap((c) => c.products), [offered]);
  const needle = lowerTr(search.trim());
  const shown = useMemo(
    () => offered.filter((c) => tab === "all" || c.id === tab).flatMap((c) => c.products).filter((p) => !needle || lowerTr(p.name).includes(needle)),
    [offered, tab, needle],
  );

  const add = (product: Product, choice: Choice | null) => {
    const result = addToCart(cart, products, product, { portionId: choice?.portionId ?? null, removedIds: choice?.removableIds ?? [], sideProductId: choice?.sideId ?? null }, newId);
    if ("notice" in result) {
      onNotice(result.notice);
      return;
    }
    onCart(result.cart);
    onNotice("");
    setOptions(null);
  };

  const press = (product: Product) => {
    if (product.stock === 0) return;
    const plain = product.portions.length === 0 && product.removables.every((r) => r.active === false) && visibleSides(catalog, product, "delivery").length === 0;
    if (plain) add(product, null);
    else {
      onNotice("");
      setOptions(product);
    }
  };

  const step = (line: CartLine, by: number) => {
    if (by > 0 && !oneMoreAvailable(cart, products, line.productId, line.sideProductId)) {
      onNotice(STOCK_SHORT_TEXT);
      return;
    }
    onCart(cart.flatMap((l) => (l.id !== line.id ? [l] : l.qty + by <= 0 ? [] : [{ ...l, qty: l.qty + by }])));
  };

  const create = () => {
    if (props.creating) return;
    if (cart.length === 0) {
      onNotice(EMPTY_CART_TEXT);
      return;
    }
    props.onCreate({ customer, orderNote: props.orderNote.trim(), paymentMethod: props.payment, cart: cart.map((l) => ({ ...l })) });
  };

  const total = cartTotal(cart);
  const units = cart.reduce((n, l) => n + l.qty, 0);

  return (
    <div className="vp-phone-order">
      <header className="vp-board-head">
        {props.onBack ? (
          <button type="button" className="vp-button" onClick={props.onBack}>
            Ana Menü
          </button>
        ) : null}
        <div className="vp-customer-strip">
          <strong>{customer.name}</strong>
          <span>{[customer.phone, customer.address || NO_ADDRESS].filter(Boolean).join(" · ")}</span>
          {customer.note ? <span className="vp-board-sub">{customer.note}</span> : null}
        </div>
        <button type="button" className="vp-button" onClick={props.onEditCustomer}>
          Müşteri Düzenle
        </button>
        <button type="button" className="vp-button" onClick={props.onBackToList}>
          Paket Listesine Dön
        </button>
      </header>
      {notice ? (
        <div className="vp-board-error" role="alert">
          {notice}
        </div>
      ) : null}
      <div className="vp-phone-order-body">
        <section className="vp-phone-products">
          <h3>Ürün Seçimi</h3>
          <div className="vp-board-sub">Ürüne tıklayarak sepete ekleyin</div>
          <input className="vp-input" type="search" placeholder="Ürün ara..." value={search} onChange={(e) => setSearch(e.target.value)} />
          <div className="vp-board-chips">
            {[{ id: "all", name: "Tümü" }, ...offered].map((c) => (
              <button key={c.id} type="button" className={`vp-chip${tab === c.id ? " vp-chip-on" : ""}`} aria-pressed={tab === c.id} onClick={() => setTab(c.id)}>
                {c.name}
              </button>
            ))}
          </div>
          {shown.length === 0 ? (
            <p className="vp-board-sub">{products.length > 0 ? "Aramanıza uygun ürün bulunamadı." : "Henüz ürün eklenmedi."}</p>
          ) : (
            <div className="vp-phone-grid">
              {shown.map((p) => (
                <button key={p.id} type="button" className="vp-phone-product" disabled={p.stock === 0} onClick={() => press(p)}>
                  <span>{p.name}</span>
                  <span>{formatLira(p.price)}</span>
                  <span>{p.stock === 0 ? "Tükendi" : "+"}</span>
                </button>
              ))}
            </div>
          )}
        </section>
        <section className="vp-phone-cart">
          <h3>
            Sipariş Sepeti <span className="vp-board-sub">{`${units} ürün`}</span>
          </h3>
          {cart.length === 0 ? (
            <div className="vp-board-sub">
              <p>Sepet boş</p>
              <p>Ürün eklemek için soldaki kartlardan seçim yapın.</p>
            </div>
          ) : (
            <ul className="vp-drawer-products">
              {cart.map((line) => {
                const description = lineDescription(line);
                return (
                  <li key={line.id} className="vp-cart-line">
                    <div>
                      <div>{line.name}</div>
                      <div className="vp-board-sub">{`${formatLira(line.unitPrice)} / adet${description ? ` · ${description}` : ""}`}</div>
                    </div>
                    <div className="vp-cart-qty">
                      <button type="button" className="vp-button vp-button-small" aria-label={`${line.name} azalt`} onClick={() => step(line, -1)}>
                        −
                      </button>
                      <span>{line.qty}</span>
                      <button type="button" className="vp-button vp-button-small" aria-label={`${line.name} artır`} onClick={() => step(line, 1)}>
                        +
                      </button>
                      <span>{formatLira(line.unitPrice * line.qty)}</span>
                      <button type="button" className="vp-icon-button" aria-label={`${line.name} sil`} onClick={() => onCart(cart.filter((l) => l.id !== line.id))}>
                        ×
                      </button>
                    </div>
                  </li>
                );
              })}
            </ul>
          )}
          <div className="vp-drawer-amounts">
            <div className="vp-drawer-line">
              <span>Ürün Toplamı</span>
              <span>{formatLira(total)}</span>
            </div>
            <div className="vp-drawer-line">
              <span>Teslimat Ücreti</span>
              <span>{formatLira(0)}</span>
            </div>
            <div className="vp-drawer-line">
              <span>İndirim</span>
              <span>{`− ${formatLira(0)}`}</span>
            </div>
            <div className="vp-drawer-line vp-drawer-total">
              <span>Genel Toplam</span>
              <span>{formatLira(total)}</span>
            </div>
          </div>
          <div>
            <strong>Ödeme Türü</strong>
            <div className="vp-board-chips">
              {methods.map((m) => (
                <button key={m.id} type="button" className={`vp-chip${props.payment === m.id ? " vp-chip-on" : ""}`} aria-pressed={props.payment === m.id} onClick={() => props.onPayment(m.id)}>
                  {m.name}
                </button>
              ))}
            </div>
          </div>
          <label>
            <strong>Sipariş Notu</strong>
            <textarea className="vp-input" rows={2} placeholder="Sipariş için not ekleyin..." value={props.orderNote} onChange={(e) => props.onOrderNote(e.target.value)} />
          </label>
          <button type="button" className="vp-button vp-button-primary" disabled={props.creating} onClick={create}>
            Siparişi Oluştur
          </button>
        </section>
      </div>
      {options ? (
        <ProductOptionsDialog variant="cart" channel="delivery" product={options} catalog={catalog} notice={notice} onSubmit={(choice) => add(options, choice)} onCancel={() => setOptions(null)} />
      ) : null}
    </div>
  );
}
