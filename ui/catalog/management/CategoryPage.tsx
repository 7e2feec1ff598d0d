// "Kategori Yönetimi": order, edit and delete categories.

import { useMemo, useState } from "react";
import { ConfirmDialog, Dialog } from "../../core/dialog/Dialog";
import type { Category } from "../records";
import { turkishKey } from "../rules";
import { catalogView, localId, nameKey, saveCategories, type CategoryView } from "./catalogWrites";

/** "Kaydet" of the category dialog: the list to save, or a refusal. */
export function categoryDialogResult(
  list: readonly CategoryView[],
  editing: CategoryView | null,
  draft: { name: string; description: string; active: boolean },
): { ok: true; list: CategoryView[]; message: string } | { ok: false; message: string } {
  const name = draft.name.trim().replace(/\s+/g, " ");
  if (name === "") return { ok: false, message: "Kategori adını gir." };
  if (list.some((c) => c.id !== editing?.id && nameKey(c.name) === nameKey(name))) {
    return { ok: false, message: "Bu işletmede aynı isimli kategori var." };
  }
  const fields = { name, description: draft.description.trim(), active: draft.active };
  if (editing) return { ok: true, list: list.map((c) => (c.id === editing.id ? { ...c, ...fields } : c)), message: "Kategori güncellendi." };
  return { ok: true, list: [...list, { id: localId(), order: list.length + 1, ...fields }], message: "Kategori kaydedildi." };
}

const renumber = (list: readonly CategoryView[]) => list.map((c, index) => ({ ...c, order: index + 1 }));

/** Groups of stored categories sharing a name, for the warning banner. */
export function duplicateGroups(list: readonly CategoryView[]): string {
  const groups = new Map<string, string[]>();
  for (const c of list) groups.set(nameKey(c.name), [...(groups.get(nameKey(c.name)) ?? []), c.name]);
  return [...groups.values()]
    .filter((names) => names.length > 1)
    .map((names) => names.join(" / "))
    .join(", ");
}

export interface CategoryPageProps {
  restaurantId: string;
  categories: readonly Category[];
  onMessage(text: string): void;
}

export function CategoryPage({ restaurantId, categories, onMessage }: CategoryPageProps) {
  const view = useMemo(() => catalogView(categories), [categories]);
  const sorted = [...view.categories].sort((a, b) => a.order - b.order);
  const counts = new Map(sorted.map((c) => [c.id, view.products.filter((p) => p.categoryId === c.id).length]));
  const [query, setQuery] = useState("");
  const [dialog, setDialog] = useState<{ editing: CategoryView | null } | null>(null);
  const [deleting, setDeleting] = useState<CategoryView | null>(null);
  const [draft, setDraft] = useState({ name: "", description: "", active: true });
  const [error, setError] = useState("");
  const duplicates = duplicateGroups(sorted);

  const open = (editing: CategoryView | null) => {
    setDraft(editing ? { name: editing.name, description: editing.description, active: editing.active } : { name: "", description: "", active: true });
    setError("");
    setDialog({ editing });
  };
  const submit = () => {
    const result = categoryDialogResult(sorted, dialog?.editing ?? null, draft);
    if (!result.ok) {
      setError(result.message);
      return;
    }
    saveCategories(restaurantId, result.list);
    setDialog(null);
    onMessage(result.message);
  };
  const move = (index: number, by: number) => {
    const target = index + by;
    if (target < 0 || target >= sorted.length) return;
    const next = [...sorted];
    [next[index], next[target]] = [next[target], next[index]];
    saveCategories(restaurantId, renumber(next));
    onMessage("Sıralama kaydedildi.");
  };
  const askDelete = (category: CategoryView) => {
    const n = counts.get(category.id) ?? 0;
    if (n > 0) {
      onMessage(`Bu kategoride ${n} ürün var. Silmeden önce ürünleri başka kategoriye alın.`);
      return;
    }
    setDeleting(category);
  };
  const search = turkishKey(query);

  return (
    <>
      <div className="vp-catalog-head">
        <h2>Kategori Yönetimi</h2>
        <small>{sorted.length} kategori</small>
        <div className="vp-catalog-actions">
          <button type="button" className="vp-button vp-button-primary" onClick={() => open(null)}>
            Kategori Ekle
          </button>
        </div>
      </div>
      {duplicates ? (
        <p className="vp-catalog-warning" role="status">
          Aynı isimli kategoriler duruyor: {duplicates}. Kayıtlar silinmedi veya birleştirilmedi.
        </p>
      ) : null}
      <input className="vp-input" type="search" placeholder="Kategori adı ara..." aria-label="Kategori adı ara..." value={query} onChange={(e) => setQuery(e.target.value)} />
      <table>
        <thead>
          <tr>
            <th>Sıra</th>
            <th>Kategori Adı</th>
            <th>Ürün</th>
            <th>Durum</th>
            <th>İşlemler</th>
          </tr>
        </thead>
        <tbody>
          {sorted.map((c, index) =>
            search !== "" && !turkishKey(c.name).includes(search) ? null : (
              <tr key={c.id}>
                <td>{c.order}</td>
                <td>
                  <strong>{c.name}</strong>
                  {c.description ? <div><small>{c.description}</small></div> : null}
                </td>
                <td>{counts.get(c.id) ?? 0}</td>
                <td>{c.active ? "Aktif" : "Pasif"}</td>
                <td>
                  <button type="button" className="vp-button" aria-label={`${c.name} yukarı taşı`} title="Yukarı taşı" onClick={() => move(index, -1)}>
                    ↑
                  </button>
                  <button type="button" className="vp-button" aria-label={`${c.name} aşağı taşı`} title="Aşağı taşı" onClick={() => move(index, 1)}>
                    ↓
                  </button>
                  <button type="button" className="vp-button" onClick={() => open(c)}>
                    Düzenle
                  </button>
                  <button type="button" className="vp-button" onClick={() => askDelete(c)}>
                    Sil
                  </button>
                </td>
              </tr>
            ),
          )}
        </tbody>
      </table>
      {dialog ? (
        <Dialog title={dialog.editing ? "Kategori Düzenle" : "Yeni Kategori"} onClose={() => setDialog(null)}>
          <div className="vp-catalog-form">
            <label>
              Kategori Adı *
              <input className="vp-input" value={draft.name} onChange={(e) => setDraft({ ...draft, name: e.target.value })} />
            </label>
            <label>
              Kategori Açıklaması
              <input className="vp-input" placeholder="İsteğe bağlı" value={draft.description} onChange={(e) => setDraft({ ...draft, description: e.target.value })} />
            </label>
            <label className="vp-catalog-check">
              <input type="checkbox" checked={draft.active} onChange={(e) => setDraft({ ...draft, active: e.target.checked })} />
              Aktif kategori
            </label>
          </div>
          {error ? <p className="vp-error" role="alert">{error}</p> : null}
          <div className="vp-dialog-actions">
            <button type="button" className="vp-button" onClick={() => setDialog(null)}>
              Vazgeç
            </button>
            <button type="button" className="vp-button vp-button-primary" onClick={submit}>
              Kaydet
            </button>
          </div>
        </Dialog>
      ) : null}
      {deleting ? (
        <ConfirmDialog
          title="Kategoriyi sil"
          text="Bu kategori silinsin mi?"
          confirmLabel="Sil"
          danger
          onCancel={() => setDeleting(null)}
          onConfirm={() => {
            saveCategories(restaurantId, renumber(sorted.filter((c) => c.id !== deleting.id)));
            setDeleting(null);
            onMessage("Kategori silindi.");
          }}
        />
      ) : null}
    </>
  );
}
