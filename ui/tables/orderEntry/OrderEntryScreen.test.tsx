import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { getCatalog, resetCatalogStoreForTests, saveCatalog } from "../../catalog/store";
import { normalizeCategories } from "../../catalog/records";
import { getTickets, resetTableStores, setTickets, setZones } from "../tableSync";
import { OrderEntryScreen } from "./OrderEntryScreen";
import { ProductOptionsDialog } from "./ProductOptionsDialog";
import { fakePrintQueue, product, RESTAURANT, seedMenu, tickets } from "./testFixtures";


const zone = { id: "z1", name: "Bahçe", tables: [{ id: "t1", name: "Masa 3", active: true }] };
const operator = { name: "Ayşe", roleCode: "garson", roleName: "Garson" };

beforeEach(() => {
  vi.useFakeTimers({ shouldAdvanceTime: true });
  seedMenu();
});

afterEach(() => {
  resetTableStores();
  resetCatalogStoreForTests();
  vi.restoreAllMocks();
  vi.useRealTimers();
});

function open() {
  return render(<OrderEntryScreen restaurantId={RESTAURANT} zone={zone} table={zone.tables[0]} label="Bahçe / Masa 3" operator={operator} onClose={() => undefined} />);
}

const lineFor = (id: string) => ({ id, productId: "corba", name: "Mercimek Çorbası", portionId: null, portionName: "", unitPrice: 50, qty: 1, removed: [], sideProductId: null, sideName: "" });
const card = (name: string) => screen.getByText(name, { selector: ".vp-oe-card-name" }).closest("button")!;
const ticketPanel = () => within(screen.getByRole("complementary", { name: "Adisyon" }));

describe("order screen", () => {
  it("lists the table's products with tabs and Turkish search; hidden products stay out", () => {
    open();
    expect(screen.getAllByRole("tab").map((t) => t.textContent)).toEqual(["Tümü", "Izgaralar", "İçecekler"]);
    expect(screen.queryByText("Pilav")).toBeNull();
    fireEvent.change(screen.getByPlaceholderText("Ürün ara..."), { target: { value: "ÇORBASI" } });
    expect(screen.getAllByText(/Çorbası/, { selector: ".vp-oe-card-name" })).toHaveLength(1);
    fireEvent.change(screen.getByPlaceholderText("Ürün ara..."), { target: { value: "IZGARA" } });
    expect(screen.getByText("Aramanıza uygun ürün bulunamadı.")).toBeTruthy();
    fireEvent.change(screen.getByPlaceholderText("Ürün ara..."), { target: { value: "" } });
    fireEvent.click(screen.getByRole("tab", { name: "İçecekler" }));
    expect(screen.getAllByRole("button").filter((b) => b.classList.contains("vp-oe-card"))).toHaveLength(1);
    expect(within(card("Ayran")).getByText("☕")).toBeTruthy();
  });

  it("adds through the options dialog, edits a note, and sends one kitchen ticket carrying both dishes", async () => {
    const submissions = fakePrintQueue();
    open();
    fireEvent.click(card("Mercimek Çorbası")); // nothing to choose: added at once
    fireEvent.click(card("Adana Kebap"));
    const dialog = within(screen.getByRole("dialog"));
    fireEvent.click(dialog.getByRole("button", { name: /1,5 Porsiyon/ }));
    fireEvent.click(dialog.getByRole("button", { name: "Soğan" }));
    fireEvent.change(dialog.getByPlaceholderText("Örn. az pişmiş, soğansız… (mutfağa gider)"), { target: { value: "acısız" } });
    fireEvent.click(dialog.getByRole("button", { name: /^Ekle · / }));
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(ticketPanel().getByText(/1,5 Porsiyon · Soğan · Not: acısız/)).toBeTruthy();
    fireEvent.click(ticketPanel().getAllByRole("button", { name: "Not ekle" })[0]);
    fireEvent.change(ticketPanel().getByPlaceholderText("Not yazın…"), { target: { value: "sıcak" } });
    fireEvent.click(ticketPanel().getByRole("button", { name: "Kaydet" }));
    expect(ticketPanel().getByText("2 ürün")).toBeTruthy();
    await act(() => vi.advanceTimersByTimeAsync(6000));
    expect(tickets(submissions)).toEqual([
      [
        ["Mercimek Çorbası", 1],
        ["Adana Kebap", 1],
      ],
    ]);
    expect(submissions[0].payload.siparis.siparisNo).toBe("Bahçe / Masa 3");
    expect(submissions[0].payload.siparis.urunler[0].secimler).toEqual([{ ad: "Not: sıcak", fiyat: 0 }]);
  });

  it("shows the refusals as the notice: missing side, stock", () => {
    open();
    fireEvent.click(card("Köfte"));
    expect(screen.getByText("Yanında verilecek ürünü seçin.")).toBeTruthy();
    fireEvent.click(card("Ayran"));
    expect(within(card("Ayran")).getByText("Tükendi")).toBeTruthy();
    expect(card("Ayran").hasAttribute("disabled")).toBe(true);
    fireEvent.click(ticketPanel().getByRole("button", { name: "Bir artır" }));
    expect(screen.getByText("Stok yetersiz.")).toBeTruthy();
    fireEvent.click(ticketPanel().getByRole("button", { name: "Kaldır" }));
    expect(getTickets(RESTAURANT).t1).toBeUndefined();
    expect(ticketPanel().getByText("Adisyon boş")).toBeTruthy();
  });
});

describe("Masa Taşıma", () => {
  const salon = {
    id: "z2",
    name: "Salon",
    tables: [
      { id: "t5", name: "Masa 5", active: true },
      { id: "t6", name: "Masa 6", active: false },
      { id: "t7", name: "Masa 7", active: true },
    ],
  };

  it("offers the empty active tables; a move within the 6 s sends the new dishes as the target's kitchen ticket", async () => {
    const submissions = fakePrintQueue();
    setZones(RESTAURANT, [zone, salon]);
    setTickets(RESTAURANT, { t7: { openedAt: null, lines: [{ ...lineFor("x"), qty: 1 }] } });
    const onClose = vi.fn();
    render(<OrderEntryScreen restaurantId={RESTAURANT} zone={zone} table={zone.tables[0]} label="Bahçe / Masa 3" operator={operator} onClose={onClose} />);
    expect(ticketPanel().getByRole("button", { name: "Masa Taşıma" }).hasAttribute("disabled")).toBe(true);
    fireEvent.click(card("Mercimek Çorbası"));
    await act(() => vi.advanceTimersByTimeAsync(2000));
    fireEvent.click(ticketPanel().getByRole("button", { name: "Masa Taşıma" }));
    const dialog = within(screen.getByRole("dialog", { name: "Masa Taşıma" }));
    expect(dialog.getByText("Bahçe / Masa 3 adisyonu seçilen boş masaya taşınır.")).toBeTruthy();
    // The first zone holding an empty table is chosen: Bahçe has only this table.
    expect(dialog.getByRole("button", { name: "Salon" }).getAttribute("aria-pressed")).toBe("true");
    const offered = within(dialog.getByRole("region", { name: "Boş masalar" })).getAllByRole("button").map((b) => b.textContent);
    expect(offered).toEqual(["Masa 5"]);
    fireEvent.click(dialog.getByRole("button", { name: "Bahçe" }));
    expect(dialog.getByText("Bu alanda boş masa yok.")).toBeTruthy();
    fireEvent.click(dialog.getByRole("button", { name: "Salon" }));
    fireEvent.click(dialog.getByRole("button", { name: "Masa 5" }));
    expect(onClose).toHaveBeenCalled();
    expect(getTickets(RESTAURANT).t1).toBeUndefined();
    expect(getTickets(RESTAURANT).t5?.lines.map((l) => l.name)).toEqual(["Mercimek Çorbası"]);
    await act(() => vi.advanceTimersByTimeAsync(10_000));
    expect(tickets(submissions)).toEqual([[["Mercimek Çorbası", 1]]]);
    expect(submissions[0].payload.siparis.siparisNo).toBe("Salon / Masa 5");
    expect(submissions[0].payload.title).toBe("Salon / Masa 5 · yeni sipariş");
  });
});

describe("options dialog, cart variant", () => {
  it("has no note, marks choices, and cannot add before a required side is chosen", () => {
    saveCatalog(
      RESTAURANT,
      normalizeCategories([
        {
          id: "c",
          name: "Menü",
          products: [
            { id: "menu", name: "Köfte Menü", price: 100, sidePricing: "extra", sideProductIds: ["pilav", "patates"] },
            { id: "pilav", name: "Pilav", price: 15, showInQuickSale: false },
            { id: "patates", name: "Patates", price: 20 },
          ],
        },
      ]),
    );
    const submit = vi.fn();
    render(<ProductOptionsDialog variant="cart" channel="quick" product={product("menu")} catalog={getCatalog(RESTAURANT)} notice="" onSubmit={submit} onCancel={() => undefined} />);
    expect(screen.getByRole("heading", { name: "Ürün seçenekleri" })).toBeTruthy();
    expect(screen.queryByPlaceholderText(/mutfağa gider/)).toBeNull();
    expect(screen.queryByRole("button", { name: /Pilav/ })).toBeNull(); // hidden from the quick sale
    const addButton = () => screen.getByRole("button", { name: /^Sepete Ekle · / });
    expect(screen.getByText("Birini seçmeden ekleyemezsiniz")).toBeTruthy();
    expect(addButton().hasAttribute("disabled")).toBe(true);
    fireEvent.click(screen.getByRole("button", { name: /Patates/ }));
    expect(screen.getByRole("button", { name: /Patates/ }).textContent).toBe("✓ Patates+ ₺20,00");
    expect(screen.getByText("Seçim zorunlu")).toBeTruthy();
    expect(addButton().textContent).toBe("Sepete Ekle · ₺120,00");
    fireEvent.click(addButton());
    expect(submit).toHaveBeenCalledWith({ portionId: null, removableIds: [], sideId: "patates", note: "" });
  });
});

describe("a large menu", () => {
  it("draws the cards a page at a time as the list nears its end", () => {
    saveCatalog(
      RESTAURANT,
      normalizeCategories([{ id: "c", name: "Menü", products: Array.from({ length: 150 }, (_, i) => ({ id: `p${i}`, name: `Ürün ${i}`, price: 10 })) }]),
    );
    open();
    const cards = () => document.querySelectorAll(".vp-oe-card").length;
    expect(cards()).toBe(60);
    const list = screen.getByRole("region", { name: "Ürünler" });
    Object.defineProperty(list, "clientHeight", { configurable: true, value: 800 });
    Object.defineProperty(list, "scrollHeight", { configurable: true, get: () => cards() * 40 });
    Object.defineProperty(list, "scrollTop", { configurable: true, value: 1700 });
    fireEvent.scroll(list);
    expect(cards()).toBe(120);
    Object.defineProperty(list, "scrollTop", { configurable: true, value: 0 });
    fireEvent.change(screen.getByPlaceholderText("Ürün ara..."), { target: { value: "ÜRÜN" } }); // a new search starts from the first page
    expect(cards()).toBe(60);
  });
});
