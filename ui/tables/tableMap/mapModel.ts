// What the table map shows: which cards, in which order, and what each card says.

import type { Table, Zone } from "../layout";
import { subtotal, type Ticket, type TicketMap } from "../ticket";
import type { QrRequest } from "./qrRequests";

/** "all" or a zone id. */
export type ZoneFilter = string;
export const ALL_ZONES: ZoneFilter = "all";

export type CardState = "Pasif" | "Dolu" | "Boş";

export interface TableCard {
  zone: Zone;
  table: Table;
  ticket: Ticket | null;
  state: CardState;
  requests: QrRequest[];
  badges: string[];
}

export function cardState(table: Table, ticket: Ticket | null): CardState {
  if (!table.active) return "Pasif";
  return ticket && ticket.lines.length > 0 ? "Dolu" : "Boş";
}

export function cardBadges(ticket: Ticket | null, requests: QrRequest[]): string[] {
  const badges: string[] = [];
  const orders = requests.filter((r) => r.kind === "order").length;
  if (orders > 0) badges.push(`Onay bekliyor (${orders})`);
  const calls = requests.filter((r) => r.kind === "waiter");
  if (calls.some((r) => r.reason !== "bill")) badges.push("Garson çağırıyor");
  if (ticket?.billRequested || calls.some((r) => r.reason === "bill")) badges.push("Hesap istendi");
  return badges;
}

/** The cards of the chosen zone (all zones in order); tables with pending requests first. */
export function mapCards(zones: Zone[], tickets: TicketMap, requests: QrRequest[], filter: ZoneFilter): TableCard[] {
  const byTable = new Map<string, QrRequest[]>();
  for (const request of requests) byTable.set(request.tableId, [...(byTable.get(request.tableId) ?? []), request]);
  const cards: TableCard[] = [];
  for (const zone of zones) {
    if (filter !== ALL_ZONES && zone.id !== filter) continue;
    for (const table of zone.tables) {
      const ticket = tickets[table.id]?.lines.length ? tickets[table.id] : null;
      const pending = byTable.get(table.id) ?? [];
      cards.push({ zone, table, ticket, state: cardState(table, ticket), requests: pending, badges: cardBadges(ticket, pending) });
    }
  }
  return [...cards.filter((c) => c.requests.length > 0), ...cards.filter((c) => c.requests.length === 0)];
}

/** The empty text of the map, or null when there are cards. */
export function emptyText(zones: Zone[], filter: ZoneFilter): string | null {
  if (zones.length === 0) return "Henüz alan yok.";
  if (filter === ALL_ZONES) return zones.some((z) => z.tables.length > 0) ? null : "Henüz masa yok.";
  const zone = zones.find((z) => z.id === filter);
  return zone && zone.tables.length > 0 ? null : "Bu alanda masa yok.";
}

export function itemCount(ticket: Ticket): number {
  return ticket.lines.reduce((sum, line) => sum + line.qty, 0);
}

/** The card's total: unit price × quantity over the lines, before any discount. */
export const cardTotal = (ticket: Ticket): number => subtotal(ticket.lines);
