import "./pinTimezone";
import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { normaliseSession, selectedRestaurant } from "../core/session";
import type { SectionProps } from "../core/shell/sections";
import { routeFetch, sampleRestaurant, type Route } from "../core/testing/fakeFetch";
import { RAW_SALES, STOCK_BOOK } from "./fixtures";
import { CACHE_KEYS, writeCache } from "../core/storage";
import { pageOf } from "./pager";
import { calendarDays, PeriodFilter } from "./PeriodFilter";
import { clearReportCaches } from "./reportCache";
import { ReportsSection } from "./ReportsSection";
import { presetPeriod, type ReportPeriod } from "./period";

const SALES_ROUTE = "GET /auth/business/reports/sales";
const SUMMARY_ROUTE = "GET /auth/business/reports/summary";
// Today's figures of RAW_SALES as the server sums them: the table sale, the quick sale at 23:59:40 and the refund.
const TODAY_SUMMARY = {
  groups: [
    {
      branchId: "b1",
      classes: ["cash"],
      totalMinor: 8999 - 2500,
      count: 1,
      items: 3,
      hours: [{ hour: 12, amountMinor: 8999, count: 1 }],
      byClass: { cash: 8999 - 2500, card: 0, online: 0, meal: 0, cari: 0 },
      products: [{ name: "Köfte", qty: 1, amountMinor: 3000 }],
      categories: [{ name: "Ana Yemek", qty: 3, amountMinor: 8999 }],
      tables: [{ name: "=Masa 4", qty: 1, amountMinor: 8999 }],
    },
    { branchId: "b2", classes: ["cash", "card"], totalMinor: 9000, count: 1, items: 6, hours: [{ hour: 23, amountMinor: 9000, count: 1 }], byClass: { cash: 4500, card: 4500, online: 0, meal: 0, cari: 0 } },
  ],
};
const session = normaliseSession({
  restaurants: [sampleRestaurant({ branches: [{ id: "b1", name: "Moda", role: "Yönetici" }, { id: "b2", name: "Kadıköy", role: "Yönetici" }] })],
  selection: { restaurantId: "r1", branchId: "b1" },
  profileName: "Ayşe",
})!;

function showReports() {
  const props = { session, restaurant: selectedRestaurant(session)!, branchName: "Moda", onBack: () => {} } as unknown as SectionProps;
  return render(<ReportsSection {...props} />);
}

const lira = (text: string) => text.replace(/\u00a0/g, " ");
const cardValue = (label: string) => lira(screen.getByText(label).parentElement!.querySelector("strong")!.textContent!);

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["Date"] });
  vi.setSystemTime(new Date("2026-03-14T13:00:00+03:00"));
});
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  clearReportCaches();
});

describe("Raporlar", () => {
  it("opens on Genel Rapor with today's figures from one summary, then today's records in the background", async () => {
    const calls = routeFetch({
      [SUMMARY_ROUTE]: { status: 200, body: TODAY_SUMMARY },
      [SALES_ROUTE]: { status: 200, body: { sales: RAW_SALES } },
      "GET /auth/business/packages": { status: 200, body: { orders: [] } },
    });
    showReports();
    expect(screen.getByText("Genel rapor hazırlanıyor")).toBeTruthy();
    await screen.findByText("Toplam Satış");
    // Today (14 March): the table sale, the quick sale at 23:59:40 and the refund; the delivery sale is the 15th.
    expect(cardValue("Toplam Satış")).toBe("₺154,99");
    expect(cardValue("Toplam İşlem")).toBe("2");
    expect(cardValue("Toplam Ürün")).toBe("9");
    expect(calls.filter((c) => c.route === SUMMARY_ROUTE)).toHaveLength(1);
    await waitFor(() => expect(calls.filter((c) => c.route === SALES_ROUTE)).toHaveLength(1));
    // The branch filter adds up the server's groups without asking again.
    fireEvent.change(screen.getByRole("combobox", { name: "Şube seç" }), { target: { value: "Kadıköy" } });
    expect(cardValue("Toplam Satış")).toBe("₺90,00");
    expect(calls.filter((c) => c.route === SUMMARY_ROUTE)).toHaveLength(1);
    fireEvent.change(screen.getByRole("combobox", { name: "Şube seç" }), { target: { value: "" } });
    fireEvent.click(within(screen.getByRole("table", { name: "Satışlara Göre Masalar" }).parentElement!).getByRole("button", { name: "Tümünü Gör" }));
    expect(await screen.findByRole("heading", { name: "Masa Adisyon Raporu" })).toBeTruthy();
  });

  it("shows the failure without data and brings the figures with Tekrar Dene", async () => {
    let answer: Route = { status: 500, body: { message: "Veritabanı meşgul." } };
    const calls = routeFetch({ [SUMMARY_ROUTE]: () => answer as { status: number; body: unknown } });
    showReports();
    expect(await screen.findByText("Veriler yüklenemedi")).toBeTruthy();
    expect(screen.getByText("Veritabanı meşgul.")).toBeTruthy();
    answer = { status: 200, body: TODAY_SUMMARY };
    fireEvent.click(screen.getByRole("button", { name: "Tekrar Dene" }));
    await screen.findByText("Toplam Satış");
    expect(calls.filter((c) => c.route === SUMMARY_ROUTE)).toHaveLength(2);
  });

  it("Satış Raporu: search, the detail drawer with its line values, Escape closes it", async () => {
    routeFetch({ [SALES_ROUTE]: { status: 200, body: { sales: RAW_SALES } } });
    showReports();
    fireEvent.click(screen.getByRole("button", { name: "Satış Raporu" }));
    await screen.findByRole("table", { name: "Satışlar" });
    expect(screen.getByText("3 kayıt gösteriliyor")).toBeTruthy();
    fireEvent.change(screen.getByRole("searchbox", { name: "Satış ara" }), { target: { value: "LAHMACUN" } });
    expect(screen.getByText("1 kayıt gösteriliyor")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Detay" }));
    const drawer = screen.getByRole("dialog", { name: "Satış Detayı" });
    const summary = within(drawer).getByLabelText("Ödeme Özeti");
    expect(lira(summary.textContent!)).toBe("Ara Toplam₺99,99İndirim₺10,00Net Tutar₺89,99Ödeme · Nakit₺89,99");
    expect(within(drawer).getByText("=Masa 4")).toBeTruthy();
    expect(lira(within(drawer).getByText(/× Ayran/).textContent!)).toBe("2 × Ayran · Ayşe · 11:30 ₺30,00");
    fireEvent.keyDown(window, { key: "Escape" });
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("a new period without data shows the loading view, not the old figures", async () => {
    const pending: Array<() => void> = [];
    routeFetch({ [SUMMARY_ROUTE]: { status: 200, body: TODAY_SUMMARY } });
    showReports();
    await screen.findByText("Toplam Satış");
    vi.stubGlobal("fetch", vi.fn(() => new Promise((done) => pending.push(() => done(new Response("{}"))))));
    fireEvent.click(screen.getByRole("button", { name: "Dün" }));
    expect(screen.getByText("Genel rapor hazırlanıyor")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Bugün" }));
    expect(screen.getByText("Toplam Satış")).toBeTruthy();
    await act(async () => pending.forEach((p) => p()));
  });
});

describe("Stok Raporu", () => {
  it("shows the last kept book under the failure text while the server has no stock book", async () => {
    writeCache(CACHE_KEYS.stock("r1"), STOCK_BOOK);
    const calls = routeFetch({ "GET /auth/business/stock": { status: 404 } });
    showReports();
    fireEvent.click(screen.getByRole("button", { name: "Stok Raporu" }));
    expect((await screen.findByRole("alert")).textContent).toBe("Stok raporu açılamadı.");
    expect(screen.getByRole("cell", { name: "Kıyma" })).toBeTruthy();
    expect(screen.getByRole("cell", { name: "Azaldı" })).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Raporu Yenile" }));
    await screen.findByRole("button", { name: "Raporu Yenile" });
    await waitFor(() => expect(calls.filter((c) => c.route === "GET /auth/business/stock")).toHaveLength(2));
  });
});

describe("pager and period filter", () => {
  it.each([
    [31, 15, 3, [1, 2, 3]],
    [0, 15, 1, [1]],
    [200, 10, 7, [5, 6, 7, 8, 9]],
    [200, 10, 1, [1, 2, 3, 4, 5]],
    [200, 10, 99, [16, 17, 18, 19, 20]],
  ])("%i rows at %i per page on page %i offer %o", (count, size, page, buttons) => {
    expect(pageOf(Array.from({ length: count }), page, size).buttons).toEqual(buttons);
  });

  it("lays a month out over six weeks from a Monday", () => {
    const days = calendarDays(2026, 2); // March 2026 starts on a Sunday
    expect([days.length, days[0].toDateString(), days[6].getDate()]).toEqual([42, new Date(2026, 1, 23).toDateString(), 1]);
  });

  it("keeps the end from preceding the start and makes a picked day custom through 23:59", () => {
    let period: ReportPeriod = presetPeriod("week");
    const onChange = vi.fn((p: ReportPeriod) => (period = p));
    render(<PeriodFilter value={period} onChange={onChange} withTime={false} />);
    fireEvent.click(screen.getByRole("button", { name: "Bitiş tarihi" }));
    const calendar = screen.getByRole("dialog", { name: "Bitiş tarihi takvimi" });
    expect((within(calendar).getByRole("button", { name: "2026-03-08" }) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.click(within(calendar).getByRole("button", { name: "2026-03-12" }));
    expect(period).toEqual({ from: "2026-03-09T00:00", to: "2026-03-12T23:59", preset: "custom" });
    fireEvent.keyDown(window, { key: "Escape" });
    expect(screen.queryByRole("dialog")).toBeNull();
  });
});
