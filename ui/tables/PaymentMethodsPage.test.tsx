import { fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { PaymentMethodsPage } from "./PaymentMethodsPage";
import { enabledMethods } from "./paymentMethods";

const KEY = "velmor-pos-payment-settings:r1";

describe("Ödeme Türleri page", () => {
  it("finds methods by name with Turkish case rules or by id", () => {
    render(<PaymentMethodsPage restaurant={{ id: "r1" }} />);
    const search = screen.getByPlaceholderText("Ödeme türü ara");
    fireEvent.change(search, { target: { value: "KART" } });
    expect(screen.getAllByRole("row").slice(1).map((r) => r.querySelector(".vp-payments-name")!.textContent)).toEqual(["Kredi Kartı"]);
    fireEvent.change(search, { target: { value: "33" } });
    expect(screen.getByText("Cari Hesap")).toBeTruthy();
    expect(screen.getByText("Kod 33")).toBeTruthy();
    fireEvent.change(search, { target: { value: "yok böyle" } });
    expect(screen.getByText("Aramaya uygun ödeme türü yok.")).toBeTruthy();
  });

  it("saves a change at once and announces it", () => {
    let announced = 0;
    window.addEventListener("velmor-settings-changed", () => announced++);
    render(<PaymentMethodsPage restaurant={{ id: "r1" }} />);
    fireEvent.click(screen.getByRole("switch", { name: "Sodexo · Paket Servis" }));
    expect(enabledMethods("r1", "package").map((m) => m.id)).toEqual([4, 5, 6, 11, 33]);
    expect(announced).toBeGreaterThan(0);
    expect(screen.getAllByText("5 aktif")).toHaveLength(1);
  });

  it("refuses to switch off the only method of a channel and leaves the stored choice alone", () => {
    localStorage.setItem(KEY, JSON.stringify({ table: [5] }));
    render(<PaymentMethodsPage restaurant={{ id: "r1" }} />);
    const before = localStorage.getItem(KEY);
    fireEvent.click(screen.getByRole("switch", { name: "Kredi Kartı · Masa Hesabı" }));
    expect(screen.getByRole("alert").textContent).toBe("Masa Hesabı için en az bir ödeme türü aktif kalmalı.");
    expect(localStorage.getItem(KEY)).toBe(before);
    fireEvent.click(screen.getByRole("button", { name: "Kullanımda" }));
    expect(screen.getAllByRole("row")).toHaveLength(1 + 4);
  });
});
