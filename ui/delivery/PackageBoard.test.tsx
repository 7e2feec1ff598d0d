import { fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { routeFetch } from "../core/testing/fakeFetch";
import { platformPayload } from "./fixtures";
import { invoiceHandOff } from "./invoiceHandOff";
import { PackageBoard } from "./PackageBoard";

const PATH = "/auth/business/packages";

function payload(id: string, platform: string, status: number, over: Record<string, unknown> = {}) {
  return { ...platformPayload(), id, velmorPosId: `10000000${id.length}${id.charCodeAt(0)}`, status, statusText: undefined, orderDate: Date.now() - 5 * 60_000, orderSource: { type: platform, platform }, ...over };
}

/** The server's orders; PATCH answers the order at the asked status, or a refusal. */
function serveBoard(orders: Array<Record<string, unknown>>, refusal?: string) {
  const patchFor = (id: string) => (init: RequestInit) => {
    if (refusal) return { status: 409, body: { message: refusal } };
    const body = JSON.parse(init.body as string) as { statusId: number; rejectionReason?: string };
    const order = orders.find((o) => o.id === id)!;
    Object.assign(order, { status: body.statusId, ...(body.rejectionReason ? { rejectionReason: body.rejectionReason } : {}) });
    return { status: 200, body: { order } };
  };
  return routeFetch({
    [`GET ${PATH}`]: { status: 200, body: { orders } },
    ...Object.fromEntries(orders.map((o) => [`PATCH ${PATH}/${o.id as string}/status`, patchFor(o.id as string)])),
  });
}

const patches = (calls: ReturnType<typeof routeFetch>) => calls.filter((c) => c.route.startsWith("PATCH")).map((c) => [c.route, JSON.parse(c.init.body as string)]);

afterEach(() => {
  vi.unstubAllGlobals();
  invoiceHandOff.afterSale = () => {};
});

describe("Paket Servis", () => {
  it("lists open orders with their chips and opens the drawer for a platform cancellation that needs a reason", async () => {
    const calls = serveBoard([payload("ty", "Trendyol", 2), payload("gt", "Getir", 0), payload("done", "Getir", 4)]);
    render(<PackageBoard restaurantId="r-list" restaurantName="Deniz" />);
    await screen.findByText("2 sipariş gösteriliyor");
    expect(screen.getByRole("button", { name: "Tümü (2)" })).toBeTruthy();
    expect(screen.getByRole("button", { name: "Getir Yemek (1)" })).toBeTruthy();

    fireEvent.click(screen.getByRole("button", { name: "Hazırlandı 5 dk" }));
    fireEvent.click(screen.getByRole("menuitem", { name: "İptal Et" }));
    const drawer = await screen.findByRole("dialog", { name: "Sipariş Detayı" });
    expect(patches(calls)).toEqual([]);

    fireEvent.click(within(drawer).getByRole("button", { name: "İptal Et" }));
    const dialog = screen.getByRole("dialog", { name: "İptal sebebi" });
    const confirm = within(dialog).getByRole("button", { name: "Onayla" }) as HTMLButtonElement;
    expect(confirm.disabled).toBe(true);
    fireEvent.click(within(dialog).getByRole("button", { name: "Çok yoğun" }));
    fireEvent.click(confirm);
    await waitFor(() => expect(screen.queryByRole("dialog", { name: "Sipariş Detayı" })).toBeNull());
    expect(patches(calls)).toEqual([[`PATCH ${PATH}/ty/status`, { statusId: 5, rejectionReason: "too_busy" }]]);
    expect(screen.getByText("1 sipariş gösteriliyor")).toBeTruthy();
  });

  it("shows a refusal in the drawer and keeps the order as it was", async () => {
    serveBoard([payload("gt", "Getir", 0)], "Onaylanmış platform siparişi iptal sebebi seçilmeden iptal edilemez.");
    render(<PackageBoard restaurantId="r-refused" />);
    fireEvent.click(await screen.findByRole("button", { name: "Görüntüle" }));
    fireEvent.click(screen.getByRole("button", { name: "Reddet" }));
    expect(await screen.findByRole("alert")).toHaveProperty("textContent", "Onaylanmış platform siparişi iptal sebebi seçilmeden iptal edilemez.");
    expect(screen.getByRole("button", { name: "Onay Bekliyor 5 dk" })).toBeTruthy();
  });

  it("hands a delivered order's sale to the invoice prompt", async () => {
    const sales: string[] = [];
    invoiceHandOff.afterSale = (sale) => sales.push(`${sale.saleId}:${sale.discount}`);
    serveBoard([payload("m", "manual", 3, { totalPrice: 200 })]);
    render(<PackageBoard restaurantId="r-deliver" />);
    fireEvent.click(await screen.findByRole("button", { name: "Görüntüle" }));
    fireEvent.click(screen.getByRole("button", { name: "Teslim Et" }));
    await waitFor(() => expect(sales).toHaveLength(1));
    expect(sales[0].startsWith("m:")).toBe(true);
    // Delivered, it leaves the list; the board still holds it.
    expect(await screen.findByText("Arama veya platform filtresine uygun sipariş bulunamadı.")).toBeTruthy();
  });
});

describe("the cash screen's hidden board", () => {
  it("neither polls nor fetches while hidden, and fetches once when shown again", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    try {
      const calls = serveBoard([payload("gt", "Getir", 0)]);
      const lists = () => calls.filter((c) => c.route === `GET ${PATH}`).length;
      const { rerender } = render(<PackageBoard restaurantId="r-hidden" hidden />);
      await vi.advanceTimersByTimeAsync(100);
      expect(lists()).toBe(1); // the mount's fetch
      await vi.advanceTimersByTimeAsync(45_000);
      expect(lists()).toBe(1);
      rerender(<PackageBoard restaurantId="r-hidden" />);
      await vi.advanceTimersByTimeAsync(100);
      expect(lists()).toBe(2);
      await vi.advanceTimersByTimeAsync(15_000);
      expect(lists()).toBe(3);
    } finally {
      vi.useRealTimers();
    }
  });
});
