// "Ürün Reçeteleri": a product's ingredient lines, their costs and the gross margin.

import { useMemo, useState } from "react";
import { ConfirmDialog } from "../../core/dialog/Dialog";
import { formatLira } from "../../core/money";
import { STOCK_UNITS, type Category, type StockUnit } from "../records";
import { effectiveStockMode, turkishKey } from "../rules";
import { newId } from "../../core/device";
import { saveRecipes, type RecipeLine, type StockBook } from "./stockBook";
import { marginPercent, recipeAddRefusal, recipeCost, recipeLineCost } from "./stockRules";

export interface RecipePageProps {
  categories: readonly Category[];
  book: StockBook | null;
  error: string;
  productId: string | null;
  onChanged(): Promise<void>;
  onMessage(text: string): void;
}

type Filter = "all" | "with" | "without" | "direct";

export function RecipePage({ categories, book, error, productId, onChanged, onMessage }: RecipePageProps) {
  const products = useMemo(() => {
    const seen = new Set<string>();
    return categories.flatMap((c) => c.products).filter((p) => !seen.has(p.id) && seen.add(p.id));
  }, [categories]);
  const [selected, setSelected] = useState<string | null>(productId ?? products[0]?.id ?? null);
  const [query, setQuery] = useState("");
  const [filter, setFilter] = useState<Filter>("all");
  const [cardId, setCardId] = useState("");
  const [amount, setAmount] = useState("0.1");
  const [unit, setUnit] = useState<StockUnit>("kg");
  const [source, setSource] = useState("");
  const [confirm, setConfirm] = useState<string | null>(null);
  const [failure, setFailure] = useState("");

  if (!book) return <p>{error || "Stok yükleniyor."}</p>;
  const lines = book.recipes;
  const ingredients = book.items.filter((c) => c.kind === "malzeme");
  const labelOf = (p: (typeof products)[number]) => {
    const mode = effectiveStockMode(p);
    if (mode === "direct") return "Doğrudan Stok";
    if (mode === "none") return "Stok takibi yok";
    return lines.some((l) => l.productId === p.id) ? "Reçeteli" : "Reçete Tanımlanmadı";
  };
  const search = turkishKey(query);
  const listed = products.filter((p) => {
    if (search !== "" && !turkishKey(`${p.name} ${p.description}`).includes(search)) return false;
    const label = labelOf(p);
    if (filter === "with") return label === "Reçeteli";
    if (filter === "without") return label === "Reçete Tanımlanmadı" || label === "Stok takibi yok";
    if (filter === "direct") return label === "Doğrudan Stok";
    return true;
  });
  const product = products.find((p) => p.id === selected) ?? null;
  const mine = lines.filter((l) => l.productId === selected);
  const mode = product ? effectiveStockMode(product) : "recipe";
  const costed = mine.length > 0 && mode === "recipe";
  const cost = recipeCost(mine, book.items);

  const store = async (next: RecipeLine[], message: string) => {
    const result = await saveRecipes(lines, next, book.items);
    if (!result.ok) {
      setFailure(result.message);
      return;
    }
    setFailure("");
    onMessage(message);
    await onChanged();
  };
  const add = () => {
    if (!selected) return;
    const value = Number(amount.replace(",", "."));
    const refusal = recipeAddRefusal(lines, selected, cardId, value);
    if (refusal) {
      setFailure(refusal);
      return;
    }
    void store([...lines, { id: newId(), productId: selected, stockItemId: cardId, amount: value, unit }], "Reçete kaydedildi.");
  };
  const copy = () => {
    if (!source) {
      setFailure("Kaynak ürün seçin.");
      return;
    }
    if (!lines.some((l) => l.productId === source)) {
      setFailure("Kaynak üründe reçete yok.");
      return;
    }
    setConfirm(source);
  };
  const sourceName = products.find((p) => p.id === confirm)?.name ?? "";

  return (
    <>
      <div className="vp-catalog-head">
        <h2>Ürün Reçeteleri</h2>
        <small>Satışta stoktan düşecek malzemeleri ve ürün maliyetini tanımlayın.</small>
      </div>
      <div className="vp-catalog-body">
        <div className="vp-catalog-side">
          <input className="vp-input" type="search" placeholder="Ürün ara..." aria-label="Ürün ara..." value={query} onChange={(e) => setQuery(e.target.value)} />
          <select className="vp-input" aria-label="Filtre" value={filter} onChange={(e) => setFilter(e.target.value as Filter)}>
            <option value="all">Tümü</option>
            <option value="with">Reçeteli</option>
            <option value="without">Reçetesiz</option>
            <option value="direct">Doğrudan stok</option>
          </select>
          {listed.map((p) => (
            <button key={p.id} type="button" className="vp-button" aria-pressed={p.id === selected} onClick={() => setSelected(p.id)}>
              {p.name} <small>{labelOf(p)}</small>
            </button>
          ))}
        </div>
        {product ? (
          <div className="vp-catalog-main">
            <h3>{product.name}</h3>
            <div className="vp-catalog-figures">
              <div>
                Satış Fiyatı <strong>{formatLira(product.price)}</strong>
              </div>
              <div>
                Teorik Reçete Maliyeti <strong>{costed ? formatLira(cost) : "Reçete Tanımlanmadı"}</strong>
              </div>
              <div>
                Teorik Brüt Katkı{" "}
                <strong>
                  {formatLira(product.price - (costed ? cost : 0))} / %{marginPercent(product.price, costed ? cost : 0).toLocaleString("tr-TR", { maximumFractionDigits: 3 })}
                </strong>
              </div>
            </div>
            <p>
              <small>Teorik brüt katkı, satış fiyatı ile reçete maliyetinin farkıdır. Vergi, fire ve indirim dahil değildir.</small>
            </p>
            <section className="vp-catalog-section">
              <h3>Reçete Malzemeleri</h3>
              <div className="vp-catalog-tools">
                <select
                  className="vp-input"
                  aria-label="Stok malzemesi"
                  value={cardId}
                  onChange={(e) => {
                    setCardId(e.target.value);
                    const card = ingredients.find((c) => c.id === e.target.value);
                    if (card) setUnit(card.unit);
                  }}
                >
                  <option value="">Stok malzemesi seçiniz</option>
                  {ingredients.map((c) => (
                    <option key={c.id} value={c.id}>
                      {c.name} ({c.unit})
                    </option>
                  ))}
                </select>
                <input className="vp-input" aria-label="Miktar" type="number" min="0.001" step="0.001" value={amount} onChange={(e) => setAmount(e.target.value)} />
                <select className="vp-input" aria-label="Birim" value={unit} onChange={(e) => setUnit(e.target.value as StockUnit)}>
                  {STOCK_UNITS.map((u) => (
                    <option key={u}>{u}</option>
                  ))}
                </select>
                <button type="button" className="vp-button vp-button-primary" onClick={add}>
                  Malzeme Ekle
                </button>
              </div>
              {failure ? <p className="vp-error" role="alert">{failure}</p> : null}
              {mine.length === 0 ? (
                <p>Reçete Tanımlanmadı</p>
              ) : (
                <table>
                  <thead>
                    <tr>
                      <th>Malzeme</th>
                      <th>Miktar</th>
                      <th>Birim Maliyet</th>
                      <th>Toplam Maliyet</th>
                      <th>İşlem</th>
                    </tr>
                  </thead>
                  <tbody>
                    {mine.map((line) => {
                      const card = book.items.find((c) => c.id === line.stockItemId);
                      const lineCost = card ? recipeLineCost(line.amount, line.unit ?? card.unit, card.unit, card.unitCost) : null;
                      return (
                        <tr key={line.id}>
                          <td>{card ? card.name : "Kayıt yok"}</td>
                          <td>
                            <input
                              className="vp-input"
                              aria-label={`${card?.name ?? "Malzeme"} miktarı`}
                              type="number"
                              step="0.001"
                              defaultValue={line.amount}
                              onBlur={(e) => {
                                const value = Number(e.target.value.replace(",", "."));
                                if (value > 0 && value !== line.amount) void store(lines.map((l) => (l.id === line.id ? { ...l, amount: value } : l)), "Reçete kaydedildi.");
                              }}
                            />{" "}
                            {line.unit ?? card?.unit ?? ""}
                          </td>
                          <td>{card ? formatLira(card.unitCost) : "-"}</td>
                          <td>{lineCost === null ? "-" : formatLira(lineCost)}</td>
                          <td>
                            <button type="button" className="vp-button" onClick={() => void store(lines.filter((l) => l.id !== line.id), "Malzeme kaldırıldı.")}>
                              Reçeteden kaldır
                            </button>
                          </td>
                        </tr>
                      );
                    })}
                  </tbody>
                </table>
              )}
            </section>
            <section className="vp-catalog-section">
              <h3>Başka Üründen Reçete Kopyala</h3>
              <div className="vp-catalog-tools">
                <select className="vp-input" aria-label="Kaynak ürün" value={source} onChange={(e) => setSource(e.target.value)}>
                  <option value="">Kaynak ürün seçin</option>
                  {products
                    .filter((p) => p.id !== selected)
                    .map((p) => (
                      <option key={p.id} value={p.id}>
                        {p.name}
                      </option>
                    ))}
                </select>
                <button type="button" className="vp-button" onClick={copy}>
                  Kopyala
                </button>
              </div>
            </section>
          </div>
        ) : null}
      </div>
      {confirm && selected ? (
        <ConfirmDialog
          title="Reçeteyi kopyala"
          text={
            mine.length > 0
              ? `${sourceName} reçetesi, bu ürünün mevcut reçetesinin yerine yazılacak. Onaylıyor musunuz?`
              : `${sourceName} reçetesi bu ürüne kopyalanacak. Onaylıyor musunuz?`
          }
          confirmLabel="Onayla"
          onCancel={() => setConfirm(null)}
          onConfirm={() => {
            const copies = lines.filter((l) => l.productId === confirm).map((l) => ({ ...l, id: newId(), productId: selected }));
            setConfirm(null);
            void store([...lines.filter((l) => l.productId !== selected), ...copies], "Reçete kopyalandı.");
          }}
        />
      ) : null}
    </>
  );
}
