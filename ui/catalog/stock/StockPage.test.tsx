import { fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { routeFetch } from "../../core/testing/fakeFetch";
import { resetCatalogStoreForTests } from "../store";
import { StockPage } from "./StockPage";
import type { StockBook } from "./stockBook";

const book: StockBook = {
  items: [
    { id: "kiyma", name: "Kıyma", group: "Et", unit: "kg", qty: 3, min: 2, unitCost: 400, kind: "malzeme", productKey: null, saleConsumption: 1, active: true },
    { id: "kola", name: "Kola", group: "İçecek", unit: "adet", qty: 4, min: 1, unitCost: 0, kind: "adetli", productKey: null, saleConsumption: 1, active: true },
  ],
  movements: [{ id: "m1", itemId: "kiyma", type: "Çıkış", qty: 0.3, note: "Satış tüketimi", createdAt: "2026-12-16T08:00:00Z", employee: "Sistem", qtyBefore: 3.3, qtyAfter: 3, supplier: "", sourceRef: "sale-1", unitCost: null }],
  recipes: [],
  groups: ["Sebze"],
  operatorName: "Ayşe",
};

afterEach(() => {
  resetCatalogStoreForTests();
  vi.unstubAllGlobals();
});

describe("Stok Yönetimi", () => {
  it("refuses goods out beyond the stock without a request, then books goods in with a new request id", async () => {
    const bodies: Array<Record<string, unknown>> = [];
    routeFetch({
      "POST /auth/business/stock/movements": (init) => {
        bodies.push(JSON.parse(String(init.body)));
        return { status: 200, body: { message: "Stok girişi kaydedildi." } };
      },
    });
    const onChanged = vi.fn(async () => {});
    const onMessage = vi.fn();
    render(<StockPage restaurantId="r1" counted={false} book={book} error="" categories={[]} onChanged={onChanged} onMessage={onMessage} />);
    expect(screen.queryByText("Kola")).toBeNull();
    expect(screen.getByText("Normal")).toBeTruthy();

    fireEvent.click(screen.getByRole("button", { name: "Kıyma stok çıkışı" }));
    let dialog = screen.getByRole("dialog", { name: "Stok Çıkış" });
    fireEvent.change(within(dialog).getByLabelText("İşlem Miktarı"), { target: { value: "5" } });
    fireEvent.click(within(dialog).getByRole("button", { name: "İşlemi Kaydet" }));
    expect(within(dialog).getByRole("alert").textContent).toBe("Mevcut stoktan fazla çıkış yapılamaz.");
    expect(bodies).toEqual([]);
    fireEvent.click(within(dialog).getByRole("button", { name: "Vazgeç" }));

    fireEvent.click(screen.getByRole("button", { name: "Kıyma stok girişi" }));
    dialog = screen.getByRole("dialog", { name: "Stok Giriş" });
    expect(within(dialog).getByText("İşlem tarihi ve personel kayıt anında yazılır. Personel: Ayşe")).toBeTruthy();
    fireEvent.change(within(dialog).getByLabelText("İşlem Miktarı"), { target: { value: "2,5" } });
    fireEvent.change(within(dialog).getByLabelText("Alış Birim Maliyeti (isteğe bağlı)"), { target: { value: "380" } });
    fireEvent.click(within(dialog).getByRole("button", { name: "İşlemi Kaydet" }));
    await waitFor(() => expect(onMessage).toHaveBeenCalledWith("Stok girişi kaydedildi."));
    expect(bodies[0]).toMatchObject({ itemId: "kiyma", type: "GIRIS", qty: 2.5, unitCost: 380, supplier: null, requestId: expect.stringMatching(/^[0-9a-f-]{36}$/) });
    expect(onChanged).toHaveBeenCalled();
  });

  it("lists this page's movements with their source and colours", () => {
    render(<StockPage restaurantId="r1" counted={false} book={book} error="" categories={[]} onChanged={async () => {}} onMessage={() => {}} />);
    fireEvent.click(screen.getByRole("tab", { name: "Stok Hareketleri" }));
    const cell = screen.getByText("Çıkış");
    expect(cell.className).toBe("vp-catalog-out");
    expect(screen.getByText("sale-1")).toBeTruthy();
  });

  it("shows the counted page empty, and the load error when there is no book", () => {
    const { unmount } = render(<StockPage restaurantId="r1" counted book={{ ...book, items: [] }} error="" categories={[]} onChanged={async () => {}} onMessage={() => {}} />);
    expect(screen.getByText("Henüz ürün eklenmedi. Ürün Ekle ile stok takibini başlatın.")).toBeTruthy();
    unmount();
    render(<StockPage restaurantId="r1" counted={false} book={null} error="" categories={[]} onChanged={async () => {}} onMessage={() => {}} />);
    expect(screen.getByText("Stok yükleniyor.")).toBeTruthy();
  });
});
