// "Stok Yönetimi" (ingredient cards) and "Adetli Stok Yönetimi" (counted cards) with their dialogs.

import { useMemo, useState } from "react";
import { Dialog } from "../../core/dialog/Dialog";
import { formatLira } from "../../core/money";
import { STOCK_UNITS, type Category, type StockUnit } from "../records";
import { turkishKey } from "../rules";
import { parseQuantity } from "../quantity";
import { postMovement, saveStockCard, type MovementType, type StockBook, type StockCard } from "./stockBook";
import { countedCardRefusal, ingredientCardRefusal, isLow, movementRefusal, readTypedCost, stockState } from "./stockRules";

const PAGE_SIZE = 10;
const qtyText = (n: number | null) => (n === null ? "-" : String(Math.round(n * 1000) / 1000).replace(".", ","));
const MOVEMENT_TITLES: Record<MovementType, string> = { GIRIS: "Stok Giriş", CIKIS: "Stok Çıkış", SAYIM: "Stok Sayım" };

export interface StockPageProps {
  restaurantId: string;
  counted: boolean;
  book: StockBook | null;
  error: string;
  categories: readonly Category[];
  onChanged(): Promise<void>;
  onMessage(text: string): void;
}

export function StockPage({ restaurantId, counted, book, error, categories, onChanged, onMessage }: StockPageProps) {
  const [tab, setTab] = useState<"list" | "moves">("list");
  const [query, setQuery] = useState("");
  const [group, setGroup] = useState("");
  const [state, setState] = useState<"all" | "low" | "out">("all");
  const [page, setPage] = useState(1);
  const [movement, setMovement] = useState<{ type: MovementType; itemId: string } | null>(null);
  const [cardDialog, setCardDialog] = useState<{ card: StockCard | null } | null>(null);
  const products = useMemo(() => categories.flatMap((c) => c.products.map((p) => ({ product: p, category: c.name }))), [categories]);

  if (!book) return <p>{error || "Stok yükleniyor."}</p>;
  const cards = book.items.filter((c) => (counted ? c.kind === "adetli" : c.kind === "malzeme"));
  const nameOf = (card: StockCard) => {
    if (!counted) return card.name;
    const linked = products.find((p) => p.product.id === card.productKey);
    return linked ? linked.product.name : `${card.name} · Satış ürününe bağlı değil`;
  };
  const groups = [...new Set([...book.groups, ...cards.map((c) => c.group)])].sort((a, b) => a.localeCompare(b, "tr"));
  const search = turkishKey(query);
  const rows = cards.filter(
    (c) =>
      (group === "" || c.group === group) &&
      (state === "all" || (state === "low" ? isLow(c) : c.qty <= 0)) &&
      (search === "" || turkishKey(`${nameOf(c)} ${products.find((p) => p.product.id === c.productKey)?.product.barcode ?? ""}`).includes(search)),
  );
  const pages = Math.max(1, Math.ceil(rows.length / PAGE_SIZE));
  const shown = rows.slice((Math.min(page, pages) - 1) * PAGE_SIZE, Math.min(page, pages) * PAGE_SIZE);
  const cardIds = new Set(cards.map((c) => c.id));
  const moves = book.movements.filter((m) => cardIds.has(m.itemId));
  const filter = <T,>(set: (v: T) => void) => (v: T) => {
    set(v);
    setPage(1);
  };

  return (
    <>
      <div className="vp-catalog-head">
        <h2>{counted ? "Adetli Stok Yönetimi" : "Stok Yönetimi"}</h2>
        <small>{counted ? "Ürün seçin, stok adedini yazın. Ürün satıldıkça adet kendiliğinden düşer." : "Malzeme ve hammadde"}</small>
        <div className="vp-catalog-actions">
          <button type="button" className="vp-button" onClick={() => setMovement({ type: "GIRIS", itemId: "" })}>
            Stok Girişi
          </button>
          <button type="button" className="vp-button" onClick={() => setMovement({ type: "CIKIS", itemId: "" })}>
            Stok Çıkışı
          </button>
          <button type="button" className="vp-button" onClick={() => setMovement({ type: "SAYIM", itemId: "" })}>
            Sayım
          </button>
          <button type="button" className="vp-button vp-button-primary" onClick={() => setCardDialog({ card: null })}>
            {counted ? "Ürün Ekle" : "Stok Kartı Ekle"}
          </button>
        </div>
      </div>
      <div className="vp-catalog-figures">
        <div>
          {counted ? "Takip Edilen Ürün" : "Toplam Stok Kartı"}
          <strong> {cards.length}</strong>
        </div>
        {counted ? null : (
          <div>
            Toplam Stok Değeri <strong>{formatLira(cards.reduce((sum, c) => sum + c.qty * c.unitCost, 0))}</strong>
          </div>
        )}
        <div>
          Düşük / Kritik Stok <strong>{cards.filter(isLow).length}</strong>
        </div>
        <div>
          Stokta Olmayan Ürün <strong>{cards.filter((c) => c.qty <= 0).length}</strong>
        </div>
      </div>
      <div className="vp-catalog-nav" role="tablist">
        <button type="button" role="tab" className="vp-button" aria-selected={tab === "list"} onClick={() => setTab("list")}>
          Stok Listesi
        </button>
        <button type="button" role="tab" className="vp-button" aria-selected={tab === "moves"} onClick={() => setTab("moves")}>
          Stok Hareketleri
        </button>
      </div>
      {tab === "list" ? (
        <>
          <div className="vp-catalog-tools">
            <input
              className="vp-input"
              type="search"
              placeholder={counted ? "Adetli ürün ara..." : "Malzeme ara..."}
              aria-label={counted ? "Adetli ürün ara..." : "Malzeme ara..."}
              value={query}
              onChange={(e) => filter(setQuery)(e.target.value)}
            />
            <select className="vp-input" aria-label="Kategori" value={group} onChange={(e) => filter(setGroup)(e.target.value)}>
              <option value="">Tüm Kategoriler</option>
              {groups.map((g) => (
                <option key={g}>{g}</option>
              ))}
            </select>
            <select className="vp-input" aria-label="Durum" value={state} onChange={(e) => filter(setState)(e.target.value as typeof state)}>
              <option value="all">Tüm Durumlar</option>
              <option value="low">Kritik / Azalan</option>
              <option value="out">Stok Yok</option>
            </select>
          </div>
          {counted && cards.length === 0 ? (
            <p>Henüz ürün eklenmedi. Ürün Ekle ile stok takibini başlatın.</p>
          ) : (
            <table>
              <thead>
                <tr>
                  <th>{counted ? "Ürün" : "Stok Adı"}</th>
                  <th>Kategori</th>
                  <th>{counted ? "Mevcut Adet" : "Mevcut Stok"}</th>
                  <th>{counted ? "Minimum Adet" : "Min. Stok"}</th>
                  {counted ? null : <th>Birim Maliyet</th>}
                  {counted ? null : <th>Stok Değeri</th>}
                  <th>Durum</th>
                  <th>İşlemler</th>
                </tr>
              </thead>
              <tbody>
                {shown.map((c) => (
                  <tr key={c.id}>
                    <td>{nameOf(c)}</td>
                    <td>{c.group}</td>
                    <td>
                      {qtyText(c.qty)} {c.unit}
                    </td>
                    <td>
                      {qtyText(c.min)} {c.unit}
                    </td>
                    {counted ? null : <td>{formatLira(c.unitCost)}</td>}
                    {counted ? null : <td>{formatLira(c.qty * c.unitCost)}</td>}
                    <td>{stockState(c)}</td>
                    <td>
                      <button type="button" className="vp-button" aria-label={`${nameOf(c)} stok girişi`} onClick={() => setMovement({ type: "GIRIS", itemId: c.id })}>
                        +
                      </button>
                      <button type="button" className="vp-button" aria-label={`${nameOf(c)} stok çıkışı`} onClick={() => setMovement({ type: "CIKIS", itemId: c.id })}>
                        −
                      </button>
                      <button type="button" className="vp-button" onClick={() => setCardDialog({ card: c })}>
                        {counted ? "Stok adedini düzenle" : "Stok kartını düzenle"}
                      </button>
                    </td>
                  </tr>
                ))}
              </tbody>
            </table>
          )}
          {pages > 1 ? (
            <div className="vp-catalog-tools">
              <button type="button" className="vp-button" disabled={page <= 1} onClick={() => setPage(page - 1)}>
                Önceki
              </button>
              <span>
                {Math.min(page, pages)} / {pages}
              </span>
              <button type="button" className="vp-button" disabled={page >= pages} onClick={() => setPage(page + 1)}>
                Sonraki
              </button>
            </div>
          ) : null}
        </>
      ) : moves.length === 0 ? (
        <p>Henüz stok hareketi yok.</p>
      ) : (
        <table>
          <thead>
            <tr>
              <th>Tarih/Saat</th>
              <th>Stok Kalemi</th>
              <th>İşlem</th>
              <th>Miktar</th>
              <th>Önceki</th>
              <th>Sonraki</th>
              <th>Açıklama</th>
              <th>Kaynak</th>
              <th>Personel</th>
            </tr>
          </thead>
          <tbody>
            {moves.map((m) => {
              const card = cards.find((c) => c.id === m.itemId);
              const tone = m.type === "Giriş" || m.type === "İade" ? "vp-catalog-in" : m.type === "Çıkış" ? "vp-catalog-out" : "vp-catalog-other";
              const when = new Date(m.createdAt);
              return (
                <tr key={m.id}>
                  <td>{Number.isNaN(when.getTime()) ? m.createdAt : when.toLocaleString("tr-TR")}</td>
                  <td>{card ? nameOf(card) : "-"}</td>
                  <td className={tone}>{m.type}</td>
                  <td>{qtyText(m.qty)}</td>
                  <td>{qtyText(m.qtyBefore)}</td>
                  <td>{qtyText(m.qtyAfter)}</td>
                  <td>{[m.note, m.supplier].filter(Boolean).join(" · ")}</td>
                  <td>{m.sourceRef || "Manuel"}</td>
                  <td>{m.employee}</td>
                </tr>
              );
            })}
          </tbody>
        </table>
      )}
      {movement ? (
        <MovementDialog
          type={movement.type}
          initialItemId={movement.itemId}
          cards={cards}
          counted={counted}
          operator={book.operatorName}
          nameOf={nameOf}
          onClose={() => setMovement(null)}
          onSaved={async (text) => {
            setMovement(null);
            onMessage(text);
            await onChanged();
          }}
        />
      ) : null}
      {cardDialog ? (
        counted ? (
          <CountedCardDialog
            restaurantId={restaurantId}
            card={cardDialog.card}
            book={book}
            products={products}
            onClose={() => setCardDialog(null)}
            onSaved={async (text) => {
              setCardDialog(null);
              onMessage(text);
              await onChanged();
            }}
          />
        ) : (
          <IngredientCardDialog
            restaurantId={restaurantId}
            card={cardDialog.card}
            groups={groups}
            onClose={() => setCardDialog(null)}
            onSaved={async (text) => {
              setCardDialog(null);
              onMessage(text);
              await onChanged();
            }}
          />
        )
      ) : null}
    </>
  );
}

interface MovementDialogProps {
  type: MovementType;
  initialItemId: string;
  cards: StockCard[];
  counted: boolean;
  operator: string;
  nameOf(card: StockCard): string;
  onClose(): void;
  onSaved(message: string): Promise<void>;
}

function MovementDialog({ type, initialItemId, cards, counted, operator, nameOf, onClose, onSaved }: MovementDialogProps) {
  const [itemId, setItemId] = useState(initialItemId);
  const [qty, setQty] = useState("");
  const [cost, setCost] = useState("");
  const [supplier, setSupplier] = useState("");
  const [note, setNote] = useState("");
  const [error, setError] = useState("");
  const [busy, setBusy] = useState(false);
  const card = cards.find((c) => c.id === itemId);
  const typed = readTypedCost(cost);
  const micro = parseQuantity(qty);
  const amount = micro === null ? 0 : Number(micro) / 1_000_000;
  const unitCost = typeof typed === "number" ? typed : (card?.unitCost ?? 0);

  const submit = async () => {
    const refusal = movementRefusal(card, type, qty, cost);
    if (refusal || !card) {
      setError(refusal ?? "Geçerli bir malzeme ve miktar gir.");
      return;
    }
    setBusy(true);
    const result = await postMovement({ itemId: card.id, type, qty: amount, note, supplier: type === "GIRIS" ? supplier : "", unitCost: type === "GIRIS" && typeof typed === "number" ? typed : null });
    setBusy(false);
    if (result.ok) await onSaved(result.message);
    else setError(result.message);
  };

  return (
    <Dialog title={MOVEMENT_TITLES[type]} onClose={onClose}>
      <div className="vp-catalog-form">
        <label>
          Stok Kalemi
          <select className="vp-input" value={itemId} onChange={(e) => setItemId(e.target.value)}>
            <option value="">-</option>
            {cards.map((c) => (
              <option key={c.id} value={c.id}>
                {nameOf(c)} ({qtyText(c.qty)} {c.unit})
              </option>
            ))}
          </select>
        </label>
        <label>
          {type === "SAYIM" ? "Sayım Sonucu" : "İşlem Miktarı"}
          <input className="vp-input" inputMode="decimal" value={qty} onChange={(e) => setQty(e.target.value)} />
        </label>
        <label>
          Birim
          <input className="vp-input" readOnly value={card?.unit ?? ""} />
        </label>
        {type === "GIRIS" && !counted ? (
          <>
            <label>
              Alış Birim Maliyeti (isteğe bağlı)
              <input className="vp-input" inputMode="decimal" placeholder="Boşsa mevcut maliyet" value={cost} onChange={(e) => setCost(e.target.value)} />
            </label>
            <div className="vp-catalog-field">
              Toplam Alış Maliyeti <strong>{formatLira(amount * unitCost)}</strong>
            </div>
          </>
        ) : null}
        {type === "GIRIS" ? (
          <label>
            Tedarikçi (isteğe bağlı)
            <input className="vp-input" value={supplier} onChange={(e) => setSupplier(e.target.value)} />
          </label>
        ) : null}
        <label>
          Açıklama
          <input className="vp-input" value={note} onChange={(e) => setNote(e.target.value)} />
        </label>
      </div>
      <p>İşlem tarihi ve personel kayıt anında yazılır. Personel: {operator}</p>
      {error ? <p className="vp-error" role="alert">{error}</p> : null}
      <div className="vp-dialog-actions">
        <button type="button" className="vp-button" onClick={onClose}>
          Vazgeç
        </button>
        <button type="button" className="vp-button vp-button-primary" disabled={busy} onClick={() => void submit()}>
          İşlemi Kaydet
        </button>
      </div>
    </Dialog>
  );
}

interface IngredientCardDialogProps {
  restaurantId: string;
  card: StockCard | null;
  groups: string[];
  onClose(): void;
  onSaved(message: string): Promise<void>;
}

function IngredientCardDialog({ restaurantId, card, groups, onClose, onSaved }: IngredientCardDialogProps) {
  const [name, setName] = useState(card?.name ?? "");
  const [group, setGroup] = useState(card?.group ?? "");
  const [groupQuery, setGroupQuery] = useState("");
  const [newGroup, setNewGroup] = useState<string | null>(null);
  const [unit, setUnit] = useState<StockUnit>(card?.unit ?? "kg");
  const [min, setMin] = useState(String(card?.min ?? 0));
  const [cost, setCost] = useState(String(card?.unitCost ?? 0));
  const [active, setActive] = useState(card?.active ?? true);
  const [error, setError] = useState("");
  const [busy, setBusy] = useState(false);
  const read = (text: string) => (text.trim() === "" ? Number.NaN : Number(text.replace(",", ".")));

  const submit = async () => {
    const draft = { name, min: read(min), unitCost: read(cost), saleConsumption: card?.saleConsumption ?? 1 };
    const refusal = ingredientCardRefusal(draft);
    if (refusal) {
      setError(refusal);
      return;
    }
    setBusy(true);
    const result = await saveStockCard(
      restaurantId,
      { ...draft, group: newGroup ?? group, unit, kind: "malzeme", qty: card?.qty ?? 0, productKey: null, active },
      card,
    );
    setBusy(false);
    if (result.ok) await onSaved(result.message);
    else setError(result.message);
  };

  return (
    <Dialog title={card ? "Stok Kartı Düzenle" : "Yeni Stok Kartı"} onClose={onClose}>
      <div className="vp-catalog-form">
        <label>
          Stok Adı
          <input className="vp-input" value={name} onChange={(e) => setName(e.target.value)} />
        </label>
        <div className="vp-catalog-field">
          Stok Kategorisi
          <input className="vp-input" type="search" placeholder="Kategori ara" value={groupQuery} onChange={(e) => setGroupQuery(e.target.value)} />
          <select className="vp-input" aria-label="Stok Kategorisi" value={newGroup === null ? group : "+"} onChange={(e) => (e.target.value === "+" ? setNewGroup("") : (setNewGroup(null), setGroup(e.target.value)))}>
            <option value="">-</option>
            {groups
              .filter((g) => turkishKey(g).includes(turkishKey(groupQuery)))
              .map((g) => (
                <option key={g}>{g}</option>
              ))}
            <option value="+">+ Yeni Kategori Ekle</option>
          </select>
          {newGroup !== null ? (
            <input className="vp-input" aria-label="Yeni stok kategorisi" placeholder="Yeni stok kategorisi" value={newGroup} onChange={(e) => setNewGroup(e.target.value)} />
          ) : null}
        </div>
        <label>
          Birim
          <select className="vp-input" value={unit} onChange={(e) => setUnit(e.target.value as StockUnit)}>
            {STOCK_UNITS.map((u) => (
              <option key={u}>{u}</option>
            ))}
          </select>
        </label>
        <label>
          Tür
          <input className="vp-input" readOnly value="Malzeme" />
        </label>
        <label>
          Minimum Stok
          <input className="vp-input" inputMode="decimal" value={min} onChange={(e) => setMin(e.target.value)} />
        </label>
        <label>
          Birim Maliyet (₺)
          <input className="vp-input" inputMode="decimal" value={cost} onChange={(e) => setCost(e.target.value)} />
        </label>
        <label className="vp-catalog-check">
          <input type="checkbox" checked={active} onChange={(e) => setActive(e.target.checked)} />
          Aktif
        </label>
      </div>
      {error ? <p className="vp-error" role="alert">{error}</p> : null}
      <div className="vp-dialog-actions">
        <button type="button" className="vp-button" onClick={onClose}>
          Vazgeç
        </button>
        <button type="button" className="vp-button vp-button-primary" disabled={busy} onClick={() => void submit()}>
          İşlemi Kaydet
        </button>
      </div>
    </Dialog>
  );
}

interface CountedCardDialogProps {
  restaurantId: string;
  card: StockCard | null;
  book: StockBook;
  products: Array<{ product: Category["products"][number]; category: string }>;
  onClose(): void;
  onSaved(message: string): Promise<void>;
}

function CountedCardDialog({ restaurantId, card, book, products, onClose, onSaved }: CountedCardDialogProps) {
  const [productKey, setProductKey] = useState<string | null>(card?.productKey ?? null);
  const [query, setQuery] = useState("");
  const [qty, setQty] = useState(String(card?.qty ?? 0));
  const [min, setMin] = useState(String(card?.min ?? 0));
  const [active, setActive] = useState(card?.active ?? true);
  const [error, setError] = useState("");
  const [busy, setBusy] = useState(false);
  const linked = new Set(book.items.map((c) => c.productKey).filter(Boolean));
  const choices = products.filter((p) => !linked.has(p.product.id) && turkishKey(p.product.name).includes(turkishKey(query)));
  const chosen = products.find((p) => p.product.id === productKey);

  const submit = async () => {
    const count = qty.trim() === "" ? Number.NaN : Number(qty);
    const minimum = min.trim() === "" ? Number.NaN : Number(min.replace(",", "."));
    const refusal = countedCardRefusal({ productKey, qty: count, min: minimum });
    if (refusal) {
      setError(refusal);
      return;
    }
    setBusy(true);
    const result = await saveStockCard(
      restaurantId,
      {
        name: card?.name ?? chosen?.product.name ?? "",
        group: card?.group ?? chosen?.category ?? "Diğer",
        unit: "adet",
        kind: "adetli",
        qty: count,
        min: minimum,
        unitCost: card?.unitCost ?? 0,
        saleConsumption: card?.saleConsumption ?? 1,
        productKey,
        active,
      },
      card,
    );
    // The server keeps an existing card's quantity; a changed count is a count movement.
    let message = result.message;
    if (result.ok && card && count !== card.qty) {
      const counted = await postMovement({ itemId: card.id, type: "SAYIM", qty: count, note: "Stok adedi düzenlendi", supplier: "", unitCost: null });
      if (!counted.ok) message = counted.message;
    }
    setBusy(false);
    if (result.ok) await onSaved(message);
    else setError(result.message);
  };

  return (
    <Dialog title={card ? "Ürün Stoğunu Düzenle" : "Ürün Stoğu Ekle"} onClose={onClose}>
      <div className="vp-catalog-form">
        {card ? (
          <label>
            Ürün *
            <input className="vp-input" readOnly value={chosen ? `${chosen.product.name} · ${chosen.category}` : card.name} />
          </label>
        ) : (
          <div className="vp-catalog-field">
            Ürün *
            <input className="vp-input" type="search" placeholder="Ürün ara" value={query} onChange={(e) => setQuery(e.target.value)} />
            <select className="vp-input" aria-label="Ürün" value={productKey ?? ""} onChange={(e) => setProductKey(e.target.value || null)}>
              <option value="">Ürün seçin</option>
              {choices.map((p) => (
                <option key={p.product.id} value={p.product.id}>
                  {p.product.name} · {p.category}
                </option>
              ))}
            </select>
          </div>
        )}
        <label>
          Stok Adedi
          <input className="vp-input" inputMode="numeric" value={qty} onChange={(e) => setQty(e.target.value)} />
        </label>
        <label>
          Minimum Adet
          <input className="vp-input" inputMode="numeric" value={min} onChange={(e) => setMin(e.target.value)} />
        </label>
        <label className="vp-catalog-check">
          <input type="checkbox" checked={active} onChange={(e) => setActive(e.target.checked)} />
          Aktif
        </label>
      </div>
      <p>Bu ürün satıldığında stok adedi satılan adet kadar otomatik düşer.</p>
      {error ? <p className="vp-error" role="alert">{error}</p> : null}
      <div className="vp-dialog-actions">
        <button type="button" className="vp-button" onClick={onClose}>
          Vazgeç
        </button>
        <button type="button" className="vp-button vp-button-primary" disabled={busy} onClick={() => void submit()}>
          Kaydet
        </button>
      </div>
    </Dialog>
  );
}
