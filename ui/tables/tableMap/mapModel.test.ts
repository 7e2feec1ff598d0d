import { describe, expect, it } from "vitest";
import type { Zone } from "../layout";
import type { Ticket } from "../ticket";
import { elapsedText } from "../orderEntry/elapsed";
import { cardBadges, emptyText, mapCards } from "./mapModel";
import type { QrRequest } from "./qrRequests";

const line = (id: string, qty: number, unitPrice: number) => ({
  id, productId: "p", name: "Çay", portionId: null, portionName: "", unitPrice, qty, removed: [], sideProductId: null, sideName: "",
});
const ticket = (over: Partial<Ticket> = {}): Ticket => ({ openedAt: "2026-06-01T10:00:00.000Z", lines: [line("l1", 2, 20)], ...over });
const request = (tableId: string, kind: QrRequest["kind"], reason = ""): QrRequest => ({
  id: `${tableId}-${kind}-${reason}`, tableId, tableLabel: tableId, kind, reason, guestName: "", createdAt: "",
});
const zones: Zone[] = [
  { id: "z1", name: "Bahçe", tables: [{ id: "a", name: "Bahçe 1", active: true }, { id: "b", name: "Bahçe 2", active: false }] },
  { id: "z2", name: "Salon", tables: [{ id: "c", name: "5", active: true }] },
  { id: "z3", name: "Teras", tables: [] },
];

describe("table map model", () => {
  it("lists the chosen zone or all zones in order, tables with pending requests first; an inactive table with a ticket stays Pasif", () => {
    const tickets = { a: ticket(), b: ticket() };
    const all = mapCards(zones, tickets, [], "all");
    expect(all.map((c) => [c.table.id, c.state])).toEqual([["a", "Dolu"], ["b", "Pasif"], ["c", "Boş"]]);
    const withRequests = mapCards(zones, tickets, [request("c", "waiter")], "all");
    expect(withRequests.map((c) => c.table.id)).toEqual(["c", "a", "b"]);
    expect(mapCards(zones, tickets, [], "z2").map((c) => c.table.id)).toEqual(["c"]);
  });

  it.each([
    [[request("a", "order"), request("a", "order")], {}, ["Onay bekliyor (2)"]],
    [[request("a", "waiter")], {}, ["Garson çağırıyor"]],
    [[request("a", "waiter", "bill")], {}, ["Hesap istendi"]],
    [[], { billRequested: true as const }, ["Hesap istendi"]],
    [[request("a", "order"), request("a", "waiter"), request("a", "waiter", "bill")], {}, ["Onay bekliyor (1)", "Garson çağırıyor", "Hesap istendi"]],
    [[], {}, []],
  ])("badges for %j with ticket facts %j", (requests, facts, badges) => {
    expect(cardBadges(ticket(facts), requests)).toEqual(badges);
  });

  it.each([
    ["2026-06-01T10:00:00.000Z", "2026-06-01T11:05:59.000Z", "1 sa 05 dk"],
    ["2026-06-01T10:00:00.000Z", "2026-06-01T10:00:30.000Z", "0 sa 00 dk"],
    ["2026-06-01T10:00:00.000Z", "2026-06-02T12:40:00.000Z", "26 sa 40 dk"],
    [null, "2026-06-01T10:00:00.000Z", "0 sa 00 dk"],
    ["bozuk", "2026-06-01T10:00:00.000Z", "0 sa 00 dk"],
    ["2026-06-01T12:00:00.000Z", "2026-06-01T10:00:00.000Z", "0 sa 00 dk"],
  ])("opened %s, now %s: %s", (openedAt, now, text) => {
    expect(elapsedText(openedAt, Date.parse(now))).toBe(text);
  });

  it("empty texts: no zones, a zone without tables, no tables anywhere", () => {
    expect(emptyText([], "all")).toBe("Henüz alan yok.");
    expect(emptyText(zones, "z3")).toBe("Bu alanda masa yok.");
    expect(emptyText([zones[2]], "all")).toBe("Henüz masa yok.");
    expect(emptyText(zones, "all")).toBeNull();
    expect(emptyText(zones, "z1")).toBeNull();
  });
});
