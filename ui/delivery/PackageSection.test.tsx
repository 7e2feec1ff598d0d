import { fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { normalizeCategories } from "../catalog/records";
import { resetCatalogStoreForTests, saveCatalog } from "../catalog/store";
import type { SectionProps } from "../core/shell/sections";
import { routeFetch, sampleRestaurant } from "../core/testing/fakeFetch";
import { platformPayload } from "./fixtures";
import { PackageSection } from "./PackageSection";

const PATH = "/auth/business/packages";
const earlier = {
  ...platformPayload(),
  id: "earlier",
  orderNumber: "1005",
  orderSource: { type: "manual", platform: "manual" },
  client: { name: "Ayşe Yılmaz" },
  address: { address1: "Moda Cad. 5", phone: "0532 111 22 33" },
};

afterEach(() => {
  vi.unstubAllGlobals();
  resetCatalogStoreForTests();
});

describe("a phone order", () => {
  it("recalls the customer, asks for a name, keeps the cart when the server is away and makes one order on the retry", async () => {
    saveCatalog("r1", normalizeCategories([{ id: "c", name: "İçecek", products: [{ id: "ayran", name: "Ayran", price: 25 }] }]));
    const stored = new Map<string, Record<string, unknown>>();
    let serverUp = false;
    const calls = routeFetch({
      [`GET ${PATH}`]: { status: 200, body: { orders: [earlier] } },
      [`POST ${PATH}`]: (init) => {
        if (!serverUp) return "fail";
        const { order } = JSON.parse(init.body as string) as { order: Record<string, unknown> };
        if (!stored.has(order.id as string)) stored.set(order.id as string, { ...order, velmorPosId: "1000000009" });
        return { status: 201, body: { order: stored.get(order.id as string) } };
      },
    });
    const props = { restaurant: sampleRestaurant(), onBack: () => {} } as unknown as SectionProps;
    render(<PackageSection {...props} />);
    await screen.findByText("1 sipariş gösteriliyor");

    fireEvent.click(screen.getByRole("button", { name: "Yeni Sipariş" }));
    const dialog = () => within(screen.getByRole("dialog", { name: "Müşteri ve Adres Bilgileri" }));
    fireEvent.click(dialog().getByRole("button", { name: "Kaydet ve Devam Et" }));
    expect(dialog().getByRole("alert").textContent).toBe("Ad soyad girin.");
    fireEvent.change(dialog().getByPlaceholderText("05XX XXX XX XX"), { target: { value: "+90 532 111 22 33" } });
    expect((dialog().getByPlaceholderText("Müşteri adı soyadı") as HTMLInputElement).value).toBe("Ayşe Yılmaz");
    expect(dialog().getByText("1 kayıtlı adres")).toBeTruthy();
    fireEvent.click(dialog().getByRole("button", { name: "Kaydet ve Devam Et" }));

    fireEvent.click(await screen.findByRole("button", { name: /Ayran/ }));
    fireEvent.click(screen.getByRole("button", { name: "Siparişi Oluştur" }));
    expect((await screen.findByRole("alert")).textContent).toBe("Sipariş veritabanına yazılamadı.");
    expect(screen.getByText("1 ürün")).toBeTruthy();

    serverUp = true;
    fireEvent.click(screen.getByRole("button", { name: "Siparişi Oluştur" }));
    expect(await screen.findByText("Sipariş oluşturuldu")).toBeTruthy();
    const posts = calls.filter((c) => c.route === `POST ${PATH}`).map((c) => JSON.parse(c.init.body as string) as { order: Record<string, unknown> });
    expect(posts).toHaveLength(2);
    expect(posts[1].order.id).toBe(posts[0].order.id);
    expect(posts[1].order.orderNumber).toBe("1006");
    expect(stored.size).toBe(1);
    expect(await screen.findByText("2 sipariş gösteriliyor")).toBeTruthy();
  });
});

describe("an incoming call", () => {
  it("opens a new order for a known caller once loaded, and only tells of a call while an order is being entered", async () => {
    saveCatalog("r1", normalizeCategories([{ id: "c", name: "İçecek", products: [{ id: "ayran", name: "Ayran", price: 25 }] }]));
    routeFetch({ [`GET ${PATH}`]: { status: 200, body: { orders: [earlier] } } });
    const props = { restaurant: sampleRestaurant(), onBack: () => {} } as unknown as SectionProps;
    const { rerender } = render(<PackageSection {...props} incomingCall={{ phone: "05321112233", key: "call-1" }} />);
    const dialog = within(await screen.findByRole("dialog", { name: "Müşteri ve Adres Bilgileri" }));
    expect((dialog.getByPlaceholderText("Müşteri adı soyadı") as HTMLInputElement).value).toBe("Ayşe Yılmaz");
    fireEvent.click(dialog.getByRole("button", { name: "Kaydet ve Devam Et" }));
    fireEvent.click(await screen.findByRole("button", { name: /Ayran/ }));

    rerender(<PackageSection {...props} incomingCall={{ phone: "0533 000 00 00", key: "call-2" }} />);
    expect((await screen.findByRole("alert")).textContent).toBe("Açık sipariş var. Arayan numara: 0533 000 00 00. Önce mevcut siparişi tamamlayın.");
    expect(screen.queryByRole("dialog", { name: "Müşteri ve Adres Bilgileri" })).toBeNull();
    expect(screen.getByText("1 ürün")).toBeTruthy();
  });
});

describe("leaving and closing while an order is entered", () => {
  const catalog = () =>
    saveCatalog(
      "r1",
      normalizeCategories([
        {
          id: "c",
          name: "Ana Yemek",
          products: [
            { id: "ayran", name: "Ayran", price: 25 },
            { id: "pide", name: "Pide", price: 100, portions: [{ id: "tam", name: "Tam", price: 100 }, { id: "yarim", name: "Yarım", price: 60 }] },
          ],
        },
      ]),
    );
  const customerDialog = () => screen.queryByRole("dialog", { name: "Müşteri ve Adres Bilgileri" });
  const escape = () => fireEvent.keyDown(window, { key: "Escape" });

  async function orderScreen(onBack = vi.fn()) {
    catalog();
    routeFetch({ [`GET ${PATH}`]: { status: 200, body: { orders: [earlier] } } });
    render(<PackageSection {...({ restaurant: sampleRestaurant(), onBack } as unknown as SectionProps)} />);
    await screen.findByText("1 sipariş gösteriliyor");
    fireEvent.click(screen.getByRole("button", { name: "Yeni Sipariş" }));
    fireEvent.change(screen.getByPlaceholderText("05XX XXX XX XX"), { target: { value: "0532 111 22 33" } });
    fireEvent.click(screen.getByRole("button", { name: "Kaydet ve Devam Et" }));
    fireEvent.click(await screen.findByRole("button", { name: /Ayran/ }));
    return onBack;
  }

  it("'Ana Menü' drops the order being entered and leaves the board on its list", async () => {
    const onBack = await orderScreen();
    fireEvent.click(screen.getByRole("button", { name: "Ana Menü" }));
    expect(onBack).toHaveBeenCalledTimes(1);
    expect(screen.queryByRole("button", { name: "Siparişi Oluştur" })).toBeNull();
    expect(screen.getByRole("button", { name: "Yeni Sipariş" })).toBeTruthy();
  });

  it("Escape closes the product options first, then the keyboard, then the customer dialog, and keeps the cart", async () => {
    await orderScreen();
    fireEvent.click(screen.getByRole("button", { name: /Pide/ }));
    expect(screen.getByRole("dialog", { name: "Ürün seçenekleri" })).toBeTruthy();
    escape();
    expect(screen.queryByRole("dialog", { name: "Ürün seçenekleri" })).toBeNull();

    fireEvent.click(screen.getByRole("button", { name: "Müşteri Düzenle" }));
    fireEvent.click(screen.getByRole("button", { name: "Ekran klavyesini aç" }));
    escape();
    expect(screen.queryByRole("group", { name: "Ekran klavyesi" })).toBeNull();
    expect(customerDialog()).not.toBeNull();
    escape();
    expect(customerDialog()).toBeNull();
    expect(screen.getByRole("button", { name: "Siparişi Oluştur" })).toBeTruthy();
    expect(screen.getByText("1 ürün")).toBeTruthy();
  });

  it("a call arriving over an open dialog starts afresh: the caller's number, the keyboard closed", async () => {
    catalog();
    routeFetch({ [`GET ${PATH}`]: { status: 200, body: { orders: [earlier] } } });
    const props = { restaurant: sampleRestaurant(), onBack: () => {} } as unknown as SectionProps;
    const { rerender } = render(<PackageSection {...props} />);
    await screen.findByText("1 sipariş gösteriliyor");
    fireEvent.click(screen.getByRole("button", { name: "Yeni Sipariş" }));
    fireEvent.change(screen.getByPlaceholderText("Müşteri adı soyadı"), { target: { value: "Başka Biri" } });
    fireEvent.click(screen.getByRole("button", { name: "Ekran klavyesini aç" }));

    rerender(<PackageSection {...props} incomingCall={{ phone: "05321112233", key: "call-3" }} />);
    const dialog = within(await screen.findByRole("dialog", { name: "Müşteri ve Adres Bilgileri" }));
    expect((dialog.getByPlaceholderText("Müşteri adı soyadı") as HTMLInputElement).value).toBe("Ayşe Yılmaz");
    expect(screen.queryByRole("group", { name: "Ekran klavyesi" })).toBeNull();
  });
});
