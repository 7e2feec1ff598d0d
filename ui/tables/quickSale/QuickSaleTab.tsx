// The quick sale: a cart filled from the products of the quick-sale channel,
// paid at once, without a table. The same screen is the "Hızlı Satış" section
// and the tab of the cash screen; whoever shows it keeps its cart and held sales
// (`useQuickSaleKeep`), so they survive switching between the cash screen's tabs.

import { useEffect, useMemo, useRef, useState } from "react";
import type { Product } from "../../catalog/records";
import { isSoldOut, productImageUrl } from "../../catalog/rules";
import { useCatalog } from "../../catalog/useCatalog";
import { ConfirmDialog, Dialog } from "../../core/dialog/Dialog";
import { newId } from "../../core/device";
import { formatLira, formatMinor } from "../../core/money";
import { ProductOptionsDialog } from "../orderEntry/ProductOptionsDialog";
import { ProductList, ProductPicture } from "../orderEntry/ProductList";
import { EMPTY_CHOICE, hasOptions, type Choice } from "../orderEntry/orderLines";
import { ALL_CATEGORIES, channelProductView } from "../orderEntry/productList";
import { ACCOUNT_METHOD_ID, CASH_METHOD_ID, enabledMethods, MIXED_METHOD_ID } from "../paymentMethods";
import {
  addToCart,
  cartTotals,
  DISCOUNT_INVALID_TEXT,
  EMPTY_CART,
  lowerInCart,
  raiseInCart,
  readDiscount,
  removeFromCart,
  unitCount,
  type Cart,
  type CartChange,
  type CartLine,
} from "./cart";
import { cardRestMinor, mixedRefusal, PAID_QUEUED_TEXT, PAID_TEXT, payQuickSale } from "./quickPay";
import "../orderEntry/orderEntry.css";
import "./quickSale.css";

const NOTICE_MS = 3500;
const DONE_MS = 1400;

/** The cart and the held sales of one screen; gone when the screen holding them is left. */
export interface QuickSaleKeep {
  cart: Cart;
  held: Cart[];
  setCart(cart: Cart): void;
  setHeld(held: Cart[]): void;
}

export function useQuickSaleKeep(): QuickSaleKeep {
  const [cart, setCart] = useState<Cart>(EMPTY_CART);
  const [held, setHeld] = useState<Cart[]>([]);
  return { cart, held, setCart, setHeld };
}

export interface QuickSaleTabProps {
  restaurantId: string;
  /** Who takes the payments (`closedBy`); empty when not known. */
  operatorName: string;
  keep: QuickSaleKeep;
}

function useNotice(): [string, (text: string) => void] {
  const [notice, setNotice] = useState("");
  useEffect(() => {
    if (!notice) return;
    const timer = setTimeout(() => setNotice(""), NOTICE_MS);
    return () => clearTimeout(timer);
  }, [notice]);
  return [notice, setNotice];
}

export function QuickSaleTab({ restaurantId, operatorName, keep }: QuickSaleTabProps) {
  const { cart, held, setCart, setHeld } = keep;
  const catalog = useCatalog(restaurantId);
  const view = useMemo(() => channelProductView(catalog, "quick"), [catalog]);
  const [categoryId, setCategoryId] = useState(ALL_CATEGORIES);
  const [search, setSearch] = useState("");
  const [options, setOptions] = useState<Product | null>(null);
  const [optionsNotice, setOptionsNotice] = useState("");
  const [notice, setNotice] = useNotice();
  const [dialog, setDialog] = useState<"pay" | "discount" | "new" | null>(null);
  const [done, setDone] = useState("");
  const totals = cartTotals(cart);

  useEffect(() => {
    if (!done) return;
    const timer = setTimeout(() => setDone(""), DONE_MS);
    return () => clearTimeout(timer);
  }, [done]);

  const apply = (change: CartChange): boolean => {
    if (!change.ok) {
      setNotice(change.message);
      return false;
    }
    setCart(change.cart);
    setNotice("");
    return true;
  };

  const add = (product: Product, choice: Choice): string | null => {
    const change = addToCart(catalog, cart, held, product, choice, newId());
    if (change.ok) apply(change);
    return change.ok ? null : change.message;
  };

  const pick = (product: Product) => {
    if (isSoldOut(product)) return;
    if (hasOptions(catalog, product, "quick")) {
      setOptionsNotice("");
      setOptions(product);
    } else {
      const refused = add(product, EMPTY_CHOICE);
      if (refused) setNotice(refused);
    }
  };

  const hold = () => {
    setHeld([...held, cart]);
    setCart(EMPTY_CART);
    setNotice("Satış beklemeye alındı.");
  };

  const restore = () => {
    if (cart.lines.length > 0) return setNotice("Önce mevcut satışı tamamlayın veya bekletin.");
    setCart(held[held.length - 1]);
    setHeld(held.slice(0, -1));
    setNotice("Bekleyen satış geri yüklendi.");
  };

  const startNew = () => {
    setCart(EMPTY_CART);
    setDialog(null);
    setNotice("Yeni satış açıldı.");
  };

  return (
    <div className="vp-qs">
      <ProductList view={view} categoryId={categoryId} search={search} onCategory={setCategoryId} onSearch={setSearch} onPick={pick} />
      <aside className="vp-qs-cart" aria-label="Satış Sepeti">
        <header className="vp-qs-head">
          <div>
            <h2>Satış Sepeti</h2>
            <span className="vp-oe-muted">Masa açmadan doğrudan satış</span>
          </div>
          <div className="vp-qs-head-actions">
            <button type="button" className="vp-button" disabled={cart.lines.length === 0} onClick={hold}>
              Satışı Beklet
            </button>
            <button type="button" className="vp-button" onClick={() => (cart.lines.length > 0 ? setDialog("new") : startNew())}>
              Yeni Satış
            </button>
            <button type="button" className="vp-button" disabled={cart.lines.length === 0} onClick={() => setDialog("discount")}>
              İndirim
            </button>
          </div>
        </header>
        {cart.lines.length === 0 ? (
          <div className="vp-oe-empty">
            <strong>Sepet boş</strong>
            <p>Ürün eklemek için soldaki kartlardan seçim yapın.</p>
          </div>
        ) : (
          <ul className="vp-oe-lines">
            {cart.lines.map((line) => (
              <CartRow
                key={line.id}
                line={line}
                picture={productImageUrl(catalog, line.productId)}
                onLower={() => setCart(lowerInCart(cart, line.id))}
                onRaise={() => apply(raiseInCart(catalog, cart, held, line.id))}
                onRemove={() => setCart(removeFromCart(cart, line.id))}
              />
            ))}
          </ul>
        )}
        <footer className="vp-oe-ticket-foot vp-qs-foot">
          {totals.discount > 0 ? (
            <>
              <div className="vp-qs-row">
                <span>Ara Toplam</span> <span>{formatLira(totals.subtotal)}</span>
              </div>
              <div className="vp-qs-row">
                <span>İndirim</span> <span>−{formatLira(totals.discount)}</span>
              </div>
            </>
          ) : null}
          <div className="vp-oe-total">
            <span>Ödenecek Tutar</span> <strong>{formatLira(totals.due)}</strong>
          </div>
          {held.length > 0 ? (
            <button type="button" className="vp-button" onClick={restore}>
              Bekleyen Satışlar ({held.length}) — Sonuncuyu Aç
            </button>
          ) : null}
          <button type="button" className="vp-button vp-button-primary" disabled={cart.lines.length === 0} onClick={() => setDialog("pay")}>
            Sipariş Oluştur ›
          </button>
          {notice ? (
            <p className="vp-oe-notice" role="status">
              {notice}
            </p>
          ) : null}
        </footer>
      </aside>
      {options ? (
        <ProductOptionsDialog
          variant="cart"
          channel="quick"
          product={options}
          catalog={catalog}
          notice={optionsNotice}
          onCancel={() => setOptions(null)}
          onSubmit={(choice) => {
            const refused = add(options, choice);
            if (refused) setOptionsNotice(refused);
            else setOptions(null);
          }}
        />
      ) : null}
      {dialog === "new" ? (
        <ConfirmDialog
          title="Yeni satış"
          text="Mevcut sepet temizlenecek. Yeni satış başlatılsın mı?"
          confirmLabel="Yeni Satış"
          onConfirm={startNew}
          onCancel={() => setDialog(null)}
        />
      ) : null}
      {dialog === "discount" ? (
        <DiscountDialog
          cart={cart}
          onApply={(discount) => {
            setCart({ ...cart, discount });
            setDialog(null);
          }}
          onClose={() => setDialog(null)}
        />
      ) : null}
      {dialog === "pay" ? (
        <PaymentDialog
          restaurantId={restaurantId}
          cart={cart}
          operatorName={operatorName}
          onClose={() => setDialog(null)}
          onPaid={(queued) => {
            setCart(EMPTY_CART);
            setDialog(null);
            setNotice(queued ? PAID_QUEUED_TEXT : PAID_TEXT);
            setDone(queued ? "Ödeme alındı · internet gelince gönderilecek" : "Ödeme alındı");
          }}
          onFailed={(message) => {
            setDialog(null);
            setNotice(message);
          }}
        />
      ) : null}
      {done ? (
        <div className="vp-qs-done" role="status">
          {done}
        </div>
      ) : null}
    </div>
  );
}

interface CartRowProps {
  line: CartLine;
  picture: string | null;
  onLower(): void;
  onRaise(): void;
  onRemove(): void;
}

function CartRow({ line, picture, onLower, onRaise, onRemove }: CartRowProps) {
  const details = [line.portionName, line.removed.join(", "), line.sideName ? `Yanında ${line.sideName}` : ""].filter((t) => t !== "");
  return (
    <li className="vp-oe-line">
      <ProductPicture url={picture} categoryName={line.category} />
      <div className="vp-oe-line-body">
        <div className="vp-oe-line-name">{line.name}</div>
        <div className="vp-oe-muted">{[`${formatLira(line.unitPrice)} / adet`, ...details].join(" · ")}</div>
      </div>
      <div className="vp-oe-qty">
        <button type="button" aria-label="Bir azalt" onClick={onLower}>
          −
        </button>
        <span>{line.qty}</span>
        <button type="button" aria-label="Bir artır" onClick={onRaise}>
          +
        </button>
      </div>
      <strong className="vp-oe-line-sum">{formatLira(line.unitPrice * line.qty)}</strong>
      <button type="button" className="vp-oe-remove" aria-label="Kaldır" onClick={onRemove}>
        ×
      </button>
    </li>
  );
}

function DiscountDialog({ cart, onApply, onClose }: { cart: Cart; onApply(discount: number): void; onClose(): void }) {
  const [text, setText] = useState(cart.discount > 0 ? cart.discount.toFixed(2).replace(".", ",") : "");
  const [error, setError] = useState("");
  return (
    <Dialog title="İndirim Tutarı" onClose={onClose}>
      <form
        onSubmit={(e) => {
          e.preventDefault();
          const discount = readDiscount(text, cart);
          if (discount === null) setError(DISCOUNT_INVALID_TEXT);
          else onApply(discount);
        }}
      >
        <p className="vp-dialog-hint">Uygulanacak indirim miktarını TL olarak girin.</p>
        <label className="vp-dialog-field">
          İndirim (TL)
          <input inputMode="decimal" value={text} autoFocus onChange={(e) => setText(e.target.value)} />
        </label>
        {error ? (
          <p className="vp-dialog-error" role="alert">
            {error}
          </p>
        ) : null}
        <div className="vp-dialog-actions">
          <button type="button" className="vp-button" onClick={onClose}>
            Vazgeç
          </button>
          <button type="submit" className="vp-button vp-button-primary">
            Uygula
          </button>
        </div>
      </form>
    </Dialog>
  );
}

interface PaymentDialogProps {
  restaurantId: string;
  cart: Cart;
  operatorName: string;
  onPaid(queued: boolean): void;
  onFailed(message: string): void;
  onClose(): void;
}

function PaymentDialog({ restaurantId, cart, operatorName, onPaid, onFailed, onClose }: PaymentDialogProps) {
  // The account method waits for the customer accounts; until then it is not offered.
  const methods = enabledMethods(restaurantId, "quick").filter((m) => m.id !== ACCOUNT_METHOD_ID);
  const [mixed, setMixed] = useState(false);
  const [cashText, setCashText] = useState("");
  const [busy, setBusy] = useState(false);
  const alive = useRef(true);
  useEffect(
    () => () => {
      alive.current = false;
    },
    [],
  );
  const due = cartTotals(cart).due;
  const refusal = mixed ? mixedRefusal(cart, cashText) : null;

  const pay = async (methodId: number) => {
    if (busy || cart.lines.length === 0) return;
    if (methodId === MIXED_METHOD_ID && mixedRefusal(cart, cashText)) return;
    setBusy(true);
    const result = await payQuickSale({ restaurantId, cart, methodId, cashText: methodId === MIXED_METHOD_ID ? cashText : "", operatorName });
    if (!alive.current) return;
    setBusy(false);
    if (result.ok) onPaid(result.queued);
    else onFailed(result.message);
  };

  return (
    <Dialog title="Ödeme Yöntemi" onClose={busy ? () => undefined : onClose}>
      <p className="vp-dialog-hint">Ödeme türünü seçin, ödeme hemen tamamlanır.</p>
      <div className="vp-qs-due">
        <span>Ödenecek Tutar</span>
        <span className="vp-oe-muted">{unitCount(cart.lines)} ürün</span>
        <strong>{formatLira(due)}</strong>
      </div>
      {mixed ? (
        <div>
          <label className="vp-dialog-field">
            Nakit Tutarı
            <input inputMode="decimal" placeholder="0,00" value={cashText} autoFocus onChange={(e) => setCashText(e.target.value)} />
          </label>
          <p className="vp-dialog-hint">Karttan alınacak: {formatMinor(cardRestMinor(cart, cashText))}</p>
          {refusal ? (
            <p className="vp-dialog-error" role="alert">
              {refusal}
            </p>
          ) : null}
          <div className="vp-dialog-actions">
            <button type="button" className="vp-button" onClick={() => setMixed(false)}>
              Vazgeç
            </button>
            <button type="button" className="vp-button vp-button-primary" disabled={busy || refusal !== null} onClick={() => void pay(MIXED_METHOD_ID)}>
              Ödemeyi Tamamla
            </button>
          </div>
        </div>
      ) : (
        <div className="vp-qs-methods">
          {methods.map((method) => (
            <button
              key={method.id}
              type="button"
              className={`vp-button${method.id === CASH_METHOD_ID ? " vp-button-primary" : ""}`}
              disabled={busy}
              onClick={() => (method.id === MIXED_METHOD_ID ? setMixed(true) : void pay(method.id))}
            >
              {method.name}
            </button>
          ))}
        </div>
      )}
      {busy ? <p className="vp-oe-muted">İşleniyor…</p> : null}
    </Dialog>
  );
}
