// "Masa Detayı": guests, the bill request and the discount of the selected table.

import { useState } from "react";
import { Dialog } from "../../core/dialog/Dialog";
import { getTickets, setTickets } from "../tableSync";
import { applyDetails, detailsForm, type DetailsForm, type OpenTable } from "./deskModel";

export function DetailsDialog({ restaurantId, table, onClose }: { restaurantId: string; table: OpenTable; onClose(): void }) {
  const [form, setForm] = useState<DetailsForm>(() => detailsForm(table.ticket));
  const [notice, setNotice] = useState("");

  const save = () => {
    // The store's current ticket: lines synced in since the dialog opened stay.
    const current = getTickets(restaurantId)[table.tableId];
    if (!current) return onClose();
    const result = applyDetails(current, form);
    if (!result.ok) return setNotice(result.message);
    setTickets(restaurantId, { ...getTickets(restaurantId), [table.tableId]: result.ticket });
    onClose();
  };

  return (
    <Dialog title="Masa Detayı" onClose={onClose}>
      <div className="vp-desk-form">
        <label>
          Kişi sayısı
          <input inputMode="numeric" value={form.guests} onChange={(e) => setForm({ ...form, guests: e.target.value })} />
        </label>
        <label className="vp-desk-check">
          <input type="checkbox" checked={form.billRequested} onChange={(e) => setForm({ ...form, billRequested: e.target.checked })} />
          Hesap istendi
        </label>
        <label>
          İndirim
          <input inputMode="decimal" value={form.discount} onChange={(e) => setForm({ ...form, discount: e.target.value })} />
        </label>
        {notice ? (
          <p className="vp-desk-notice" role="alert">
            {notice}
          </p>
        ) : null}
      </div>
      <div className="vp-dialog-actions">
        <button type="button" className="vp-button" onClick={onClose}>
          Vazgeç
        </button>
        <button type="button" className="vp-button vp-button-primary" onClick={save}>
          Kaydet
        </button>
      </div>
    </Dialog>
  );
}
