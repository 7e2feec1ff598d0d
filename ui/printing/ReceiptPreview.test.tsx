import { act, fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { ReceiptPreview } from "./ReceiptPreview";
import { deliveryReceipt, layoutFor, tableSheet } from "./testSheets";

const paperText = () => screen.getByTestId("paper").textContent ?? "";

describe("ReceiptPreview", () => {
  it("shows the receipt's blocks with on-screen money, the QR box and the promotion", () => {
    render(<ReceiptPreview sheet={deliveryReceipt()} restaurantName="Köşe" layout={layoutFor(80)} onClose={() => {}} />);
    const text = paperText();
    for (const part of ["KÖŞE", "Paket Servis Fişi", "Sipariş No", "14.03.2025 19:05", "₺340,00", "İndirim", "E-Fatura için karekodu okutun", "QR", "★ VELMOR POS ★"]) {
      expect(text, part).toContain(part);
    }
    expect(text).not.toContain(" TL");
    expect(screen.getByRole("button", { name: "Yazdır" })).toHaveProperty("disabled", true);
  });

  it("shows a table bill like the printed one and an unreadable date as a dash", () => {
    render(<ReceiptPreview sheet={{ ...tableSheet(), siparisTarihi: "?" }} restaurantName="Köşe" layout={layoutFor(58)} onClose={() => {}} />);
    const text = paperText();
    expect(text.startsWith("Bahçe / Masa 3Masa Siparişi Fişi")).toBe(true);
    expect(text).toContain("—");
    for (const part of ["KÖŞE", "Ara Toplam", "Sipariş No", "VELMOR POS"]) expect(text).not.toContain(part);
    expect(screen.getByTestId("paper").style.width).toBe("220px");
  });

  it("prints through the given action and reports the outcome", async () => {
    let finish!: (ok: boolean) => void;
    const onPrint = vi.fn(() => new Promise<void>((resolve, reject) => (finish = (ok) => (ok ? resolve() : reject(new Error(""))))));
    render(<ReceiptPreview sheet={deliveryReceipt()} restaurantName="Köşe" onPrint={onPrint} onClose={() => {}} />);
    fireEvent.click(screen.getByRole("button", { name: "Yazdır" }));
    expect(screen.getByRole("button", { name: "Gönderiliyor..." })).toHaveProperty("disabled", true);
    await act(async () => finish(true));
    expect(screen.getByRole("status").textContent).toBe("Fiş yazıcıya gönderildi.");
    fireEvent.click(screen.getByRole("button", { name: "Yazdır" }));
    await act(async () => finish(false));
    expect(screen.getByRole("status").textContent).toBe("Yazdırılamadı.");
  });

  it("closes with Escape, the × button and a click outside the card", () => {
    const onClose = vi.fn();
    const { container } = render(<ReceiptPreview sheet={deliveryReceipt()} restaurantName="" onClose={onClose} />);
    fireEvent.keyDown(window, { key: "Escape" });
    fireEvent.click(screen.getByRole("button", { name: "Önizlemeyi kapat" }));
    fireEvent.click(screen.getByRole("dialog"));
    fireEvent.click(container.querySelector(".vp-preview-backdrop")!);
    expect(onClose).toHaveBeenCalledTimes(3);
  });
});
