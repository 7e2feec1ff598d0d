import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { WaiterShell } from "../../core/shell/WaiterShell";
import { sectionViews, type SectionProps } from "../../core/shell/sections";
import { normaliseSession } from "../../core/session";
import { routeFetch, sampleRestaurant } from "../../core/testing/fakeFetch";
import { resetTableStores, setTickets, setZones } from "../tableSync";
import type { QrRequest } from "./qrRequests";
import { TableMapScreen } from "./TableMapScreen";

const qr = vi.hoisted(() => ({ requests: [] as QrRequest[] }));
vi.mock("./qrRequests", () => ({ usePendingQrRequests: () => qr.requests }));

sectionViews.tracking = TableMapScreen;

const R = "r1";
const operator = { name: "Ayşe Kaya", roleCode: "garson", roleName: "Garson" };
const line = (id: string, qty: number, unitPrice: number) => ({
  id, productId: "p", name: "Çay", portionId: null, portionName: "", unitPrice, qty, removed: [], sideProductId: null, sideName: "",
});

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "setInterval", "clearInterval", "Date"] });
  vi.setSystemTime(new Date("2026-06-01T11:05:50.000Z"));
  qr.requests = [];
});
afterEach(() => {
  resetTableStores();
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

function seed() {
  setZones(R, [
    { id: "z1", name: "Bahçe", tables: [{ id: "a", name: "Bahçe 1", active: true }, { id: "b", name: "Bahçe 2", active: false }] },
    { id: "z2", name: "Salon", tables: [{ id: "c", name: "5", active: true }] },
    { id: "z3", name: "Teras", tables: [] },
  ]);
  setTickets(R, {
    a: { openedAt: "2026-06-01T10:00:00.000Z", lines: [line("l1", 2, 20), line("l2", 1, 12.5)], discount: 10 },
    b: { openedAt: "2026-06-01T10:00:00.000Z", lines: [line("l3", 1, 99)] },
  });
}

function renderMap(over: Partial<SectionProps> = {}) {
  const props = {
    restaurant: sampleRestaurant(),
    operator,
    onBack: vi.fn(),
    onLock: vi.fn(),
    ...over,
  } as unknown as SectionProps;
  render(<TableMapScreen {...props} />);
  return props;
}

const card = (name: string) => screen.getByText(name, { selector: ".vp-map-name" }).closest("button")!;

describe("Masa Takibi map", () => {
  it("shows each card's state, items, elapsed time and total before discount; refreshes the time every 15 s", async () => {
    seed();
    const props = renderMap();
    expect(screen.getByText("Garson · Ayşe Kaya")).toBeTruthy();
    const busy = within(card("Bahçe 1"));
    expect(busy.getByText("Dolu")).toBeTruthy();
    expect(busy.getByText("3 Ürün")).toBeTruthy();
    expect(busy.getByText("1 sa 05 dk")).toBeTruthy();
    expect(busy.getByText("₺52,50")).toBeTruthy();
    // An inactive table holding a ticket: Pasif, no total, cannot be opened.
    const off = within(card("Bahçe 2"));
    expect(off.getByText("Pasif")).toBeTruthy();
    expect(off.getByText("Sipariş alınamaz")).toBeTruthy();
    expect(off.queryByText(/₺/)).toBeNull();
    expect(card("Bahçe 2").hasAttribute("disabled")).toBe(true);
    expect(within(card("5")).getByText("Boş")).toBeTruthy();
    expect(within(card("5")).getByText("Sipariş almak için dokunun")).toBeTruthy();
    await act(() => vi.advanceTimersByTimeAsync(14_000));
    expect(busy.getByText("1 sa 05 dk")).toBeTruthy();
    await act(() => vi.advanceTimersByTimeAsync(1_000));
    expect(busy.getByText("1 sa 06 dk")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Kapat" }));
    expect(props.onLock).toHaveBeenCalledTimes(1);
    fireEvent.click(screen.getByRole("button", { name: "← Ana Menü" }));
    expect(props.onBack).toHaveBeenCalledTimes(1);
  });

  it("filters by zone, shows the empty texts, and follows store changes", () => {
    renderMap();
    expect(screen.getByText("Henüz alan yok.")).toBeTruthy();
    act(() => setZones(R, [{ id: "z3", name: "Teras", tables: [] }]));
    expect(screen.getByText("Henüz masa yok.")).toBeTruthy();
    act(() => seed());
    expect(screen.getAllByRole("listitem")).toHaveLength(3);
    fireEvent.click(screen.getByRole("button", { name: "Salon" }));
    expect(screen.getAllByRole("listitem")).toHaveLength(1);
    fireEvent.click(screen.getByRole("button", { name: "Teras" }));
    expect(screen.getByText("Bu alanda masa yok.")).toBeTruthy();
    // The chosen zone deleted elsewhere: back to all zones.
    act(() => setZones(R, [{ id: "z2", name: "Salon", tables: [{ id: "c", name: "5", active: true }] }]));
    expect(screen.getByRole("button", { name: "Tüm Alanlar" }).getAttribute("aria-pressed")).toBe("true");
    act(() => setTickets(R, { c: { openedAt: null, lines: [line("l9", 1, 30)] } }));
    expect(within(card("5")).getByText("Dolu")).toBeTruthy();
    expect(within(card("5")).getByText("0 sa 00 dk")).toBeTruthy();
  });

  it("opens a tapped table under its label and comes back to the map", () => {
    seed();
    renderMap();
    fireEvent.click(card("5"));
    expect(screen.getByRole("heading", { name: "Salon / 5" })).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Masalar" }));
    fireEvent.click(card("Bahçe 1"));
    expect(screen.getByRole("heading", { name: "Bahçe 1" })).toBeTruthy();
  });

  it("a table with pending requests comes first and opens its requests dialog", () => {
    seed();
    qr.requests = [
      { id: "q1", tableId: "c", tableLabel: "Salon / 5", kind: "order", reason: "", guestName: "Efe", createdAt: "" },
      { id: "q2", tableId: "c", tableLabel: "Salon / 5", kind: "waiter", reason: "bill", guestName: "", createdAt: "" },
    ];
    renderMap();
    const cards = screen.getAllByRole("listitem");
    expect(within(cards[0]).getByText("5")).toBeTruthy();
    expect(within(cards[0]).getByText("Onay bekliyor (1)")).toBeTruthy();
    expect(within(cards[0]).getByText("Hesap istendi")).toBeTruthy();
    expect(within(cards[0]).getByText("İstekleri görmek için dokunun")).toBeTruthy();
    fireEvent.click(card("5"));
    const dialog = screen.getByRole("dialog", { name: "5" });
    expect(within(dialog).getByText(/Efe/)).toBeTruthy();
    fireEvent.keyDown(window, { key: "Escape" });
    expect(screen.queryByRole("dialog")).toBeNull();
    fireEvent.click(card("5"));
    fireEvent.click(within(screen.getByRole("dialog")).getByRole("button", { name: "Siparişe git" }));
    expect(screen.getByRole("heading", { name: "Salon / 5" })).toBeTruthy();
  });
});

describe("Masa Takibi on the waiter page", () => {
  const session = normaliseSession({
    restaurants: [sampleRestaurant({ branches: [] })],
    selection: { restaurantId: R, branchId: null },
    profileName: "Ayşe",
  })!;

  it("asks for a PIN first (back key Çıkış logs out); Kapat forgets the operator", async () => {
    routeFetch({ "POST /auth/business/staff/unlock": { status: 200, body: operator } });
    seed();
    const onLogout = vi.fn();
    render(<WaiterShell session={session} onLogout={onLogout} />);
    expect(screen.getByRole("heading", { name: "Masa Takibi" })).toBeTruthy();
    expect(screen.queryByText("Bahçe 1")).toBeNull();
    for (const d of "2222") fireEvent.click(screen.getByRole("button", { name: d }));
    await vi.waitFor(() => expect(screen.getByText("Garson · Ayşe Kaya")).toBeTruthy());
    expect(card("Bahçe 1")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Kapat" }));
    expect(screen.getByText("4 haneli pininizi girin.")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Çıkış" }));
    expect(onLogout).toHaveBeenCalledTimes(1);
  });
});
