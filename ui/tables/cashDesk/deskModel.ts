// What the cash desk's table tab shows: the open tables per zone, the time since
// opening, the payment method in use, the table details form and the bill.

import type { OrderSheet, SheetProduct } from "../../delivery/orderSheet";
import { amountToMinor } from "../../core/money";
import type { Zone } from "../layout";
import { tableLabel } from "../layout";
import { ACCOUNT_METHOD_ID, CASH_METHOD_ID, type PaymentMethod } from "../paymentMethods";
import { makeTicket, ticketTotals, type Ticket, type TicketMap } from "../ticket";

export const NO_OPEN_TEXT = "Açık masa hesabı yok.";
export const OTHER_GROUP_ID = "";
export const OTHER_GROUP_NAME = "Diğer";
export const REMOVED_TABLE_NAME = "Silinmiş masa";
export const GUESTS_TEXT = "Kişi sayısı 1 veya daha büyük bir tam sayı olmalı.";
export const DISCOUNT_INVALID_TEXT = "İndirim tutarı geçersiz.";
export const DISCOUNT_ABOVE_TEXT = "İndirim ara toplamı geçemez.";

export interface OpenTable {
  tableId: string;
  name: string;
  /** The label printed on bills and sale records. */
  label: string;
  zoneName: string;
  ticket: Ticket;
}

export interface OpenGroup {
  zoneId: string;
  zoneName: string;
  tables: OpenTable[];
}

/**
 * Open tickets per zone in layout order. A ticket whose table was made inactive or
 * taken off the layout (a layout edit racing an order) is listed too, the inactive
 * ones in their zone and the removed ones last under "Diğer": money on it must
 * still be collectable.
 */
export function openGroups(zones: readonly Zone[], tickets: TicketMap): OpenGroup[] {
  const groups: OpenGroup[] = [];
  const placed = new Set<string>();
  for (const zone of zones) {
    const tables: OpenTable[] = [];
    for (const table of zone.tables) {
      const ticket = tickets[table.id];
      placed.add(table.id);
      if (!ticket || ticket.lines.length === 0) continue;
      tables.push({ tableId: table.id, name: table.name, label: tableLabel(zone.name, table.name), zoneName: zone.name, ticket });
    }
    if (tables.length > 0) groups.push({ zoneId: zone.id, zoneName: zone.name, tables });
  }
  const orphans: OpenTable[] = [];
  for (const [tableId, ticket] of Object.entries(tickets)) {
    if (placed.has(tableId) || ticket.lines.length === 0) continue;
    orphans.push({ tableId, name: REMOVED_TABLE_NAME, label: REMOVED_TABLE_NAME, zoneName: "", ticket });
  }
  if (orphans.length > 0) groups.push({ zoneId: OTHER_GROUP_ID, zoneName: OTHER_GROUP_NAME, tables: orphans });
  return groups;
}

/** "{h} sa {m} dk", "{m} dk" under an hour, "—" without an opening time. */
export function durationText(openedAt: string | null, now: number): string {
  const start = openedAt ? Date.parse(openedAt) : NaN;
  if (!Number.isFinite(start)) return "—";
  const minutes = Math.max(0, Math.floor((now - start) / 60_000));
  return minutes < 60 ? `${minutes} dk` : `${Math.floor(minutes / 60)} sa ${minutes % 60} dk`;
}

/** "HH:MM" of the computer's local time, "—" when unknown. */
export function clockText(iso: string | null): string {
  const at = iso ? new Date(iso) : null;
  if (!at || !Number.isFinite(at.getTime())) return "—";
  return `${String(at.getHours()).padStart(2, "0")}:${String(at.getMinutes()).padStart(2, "0")}`;
}

/**
 * The methods offered at the table: the channel's enabled ones, without the customer
 * account until this system keeps accounts (a debt would have nowhere to go).
 */
export function tableMethods(enabled: readonly PaymentMethod[]): PaymentMethod[] {
  return enabled.filter((m) => m.id !== ACCOUNT_METHOD_ID);
}

/** The chosen method when offered, else the first offered one, else cash. */
export function methodInUse(selected: number, offered: readonly PaymentMethod[]): number {
  if (offered.some((m) => m.id === selected)) return selected;
  return offered[0]?.id ?? CASH_METHOD_ID;
}

// ---- "Masa Detayı" ----------------------------------------------------------------

export interface DetailsForm {
  guests: string;
  billRequested: boolean;
  discount: string;
}

export function detailsForm(ticket: Ticket): DetailsForm {
  return {
    guests: ticket.guests ? String(ticket.guests) : "",
    billRequested: ticket.billRequested === true,
    discount: (ticket.discount ?? 0).toFixed(2),
  };
}

/** The ticket with the form's guests, bill request and discount, or the form's first fault. */
export function applyDetails(ticket: Ticket, form: DetailsForm): { ok: true; ticket: Ticket } | { ok: false; message: string } {
  const guestsText = form.guests.trim();
  let guests: number | undefined;
  if (guestsText !== "") {
    if (!/^\d+$/.test(guestsText) || Number(guestsText) < 1) return { ok: false, message: GUESTS_TEXT };
    guests = Number(guestsText);
  }
  const discountMinor = form.discount.trim() === "" ? 0 : amountToMinor(form.discount);
  if (discountMinor === null) return { ok: false, message: DISCOUNT_INVALID_TEXT };
  if (discountMinor / 100 > ticketTotals(ticket).subtotal) return { ok: false, message: DISCOUNT_ABOVE_TEXT };
  const next = makeTicket(ticket.lines, ticket.openedAt, {
    guests,
    billRequested: form.billRequested,
    discount: discountMinor / 100,
    openedBy: ticket.openedBy,
    cancelled: ticket.cancelled,
  });
  return next ? { ok: true, ticket: next } : { ok: false, message: DISCOUNT_INVALID_TEXT };
}

// ---- the bill ---------------------------------------------------------------------

function billProduct(line: Ticket["lines"][number]): SheetProduct {
  const product: SheetProduct = { id: line.id, ad: line.name, adet: line.qty, birimFiyat: line.unitPrice };
  const choices = [line.portionName, line.sideName ? `Yanında ${line.sideName}` : ""].filter((t) => t !== "").map((ad) => ({ ad, fiyat: 0 }));
  if (choices.length > 0) product.secimler = choices;
  if (line.removed.length > 0) product.cikarilan = [...line.removed];
  return product;
}

export function billSheet(table: OpenTable, now: Date): OrderSheet {
  const { ticket } = table;
  return {
    id: `${table.tableId}-bill-${now.getTime()}`,
    siparisNo: table.label,
    durum: "Açık",
    siparisTarihi: ticket.openedAt ?? now.toISOString(),
    platform: "Masa",
    musteriAdi: "",
    adres: "",
    siparisTuru: "Adisyon",
    odemeTuru: "",
    kaynak: "Masa",
    urunler: ticket.lines.map(billProduct),
    indirim: ticketTotals(ticket).discount,
    teslimatUcreti: 0,
  };
}

export function billTitle(table: OpenTable): string {
  return `Adisyon ${table.name}`;
}
