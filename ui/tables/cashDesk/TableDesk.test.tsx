import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { routeFetch } from "../../core/testing/fakeFetch";
import { saveEnabledMethods } from "../paymentMethods";
import { getTickets, resetTableStores, setTickets, setZones } from "../tableSync";
import { TableDesk } from "./TableDesk";

const R = "r1";
const line = (id: string, qty: number, unitPrice: number) => ({
  id, productId: id, name: id === "l1" ? "Adana" : "Ayran", portionId: null, portionName: "", unitPrice, qty, removed: [], sideProductId: null, sideName: "",
});

beforeEach(() => {
  localStorage.clear();
  setZones(R, [{ id: "z1", name: "Salon", tables: [{ id: "a", name: "Salon 1", active: true }, { id: "b", name: "Salon 2", active: true }] }]);
  setTickets(R, { a: { openedAt: new Date(Date.now() - 5 * 60_000).toISOString(), lines: [line("l1", 1, 100), line("l2", 2, 20)], discount: 10, guests: 2 } });
  saveEnabledMethods(R, { table: [4, 5, 32], quick: [4], package: [4] });
});
afterEach(() => {
  resetTableStores();
  vi.unstubAllGlobals();
});

function collectRoute() {
  const bodies: Array<Record<string, unknown>> = [];
  const calls = routeFetch({
    "POST /auth/business/cash/collect": (init: RequestInit) => {
      bodies.push(JSON.parse(String(init.body)) as Record<string, unknown>);
      return { status: 200, body: { branchId: "b1", operatorName: "Ayşe", session: null } };
    },
  });
  return { bodies, calls };
}

describe("table desk", () => {
  it("shows the open table with its time, guests and amount due, and refuses a mixed cash part of 0", async () => {
    const { bodies } = collectRoute();
    render(<TableDesk restaurantId={R} operatorName="Ayşe" />);
    const card = screen.getByRole("button", { name: /Salon 1/, pressed: true });
    expect(card.textContent).toContain("5 dk · 2 kişi");
    expect(card.textContent).toContain("Toplam Tutar");
    expect(card.textContent).toContain("130,00");
    fireEvent.click(screen.getByRole("radio", { name: "Karma" }));
    fireEvent.change(screen.getByPlaceholderText("0,00"), { target: { value: "0" } });
    fireEvent.click(screen.getByRole("button", { name: "Ödeme Al" }));
    expect(await screen.findByText("Karma ödemede nakit tutarı 0 ile toplam arasında olmalı.")).toBeTruthy();
    expect(bodies).toHaveLength(0);
    expect(getTickets(R).a).toBeDefined();
  });

  it("takes a mixed payment once for a double press and frees the table", async () => {
    const { bodies } = collectRoute();
    render(<TableDesk restaurantId={R} operatorName="Ayşe" />);
    fireEvent.click(screen.getByRole("radio", { name: "Karma" }));
    fireEvent.change(screen.getByPlaceholderText("0,00"), { target: { value: "40,50" } });
    const pay = screen.getByRole("button", { name: "Ödeme Al" });
    await act(async () => {
      fireEvent.click(pay);
      fireEvent.click(pay);
    });
    expect(await screen.findByText("Ödeme alındı")).toBeTruthy();
    expect(bodies).toHaveLength(1);
    expect(bodies[0]).toMatchObject({
      kind: "SALE",
      source: "table",
      tenders: [{ methodId: 4, amount: "40.50" }, { methodId: 5, amount: "89.50" }],
      sale: { tableName: "Salon 1", salonName: "Salon", guests: 2, closedBy: "Ayşe", discountMinor: 1000 },
    });
    expect(getTickets(R).a).toBeUndefined();
    expect(screen.getByText("Açık masa hesabı yok.")).toBeTruthy();
  });

  it("keeps the ticket and shows the server's refusal", async () => {
    routeFetch({ "POST /auth/business/cash/collect": { status: 409, body: { message: "Kasa kapalı. Satış tahsilatı için önce kasa açın." } } });
    render(<TableDesk restaurantId={R} operatorName="Ayşe" />);
    fireEvent.click(screen.getByRole("button", { name: "Ödeme Al" }));
    expect(await screen.findByText("Kasa kapalı. Satış tahsilatı için önce kasa açın.")).toBeTruthy();
    expect(getTickets(R).a?.lines).toHaveLength(2);
  });

  it("saves a discount in \"Masa Detayı\" and lowers the amount due", async () => {
    collectRoute();
    render(<TableDesk restaurantId={R} operatorName="Ayşe" />);
    fireEvent.click(screen.getByRole("button", { name: "Masa Detayı" }));
    const dialog = within(screen.getByRole("dialog", { name: "Masa Detayı" }));
    fireEvent.change(dialog.getByLabelText("İndirim"), { target: { value: "200" } });
    fireEvent.click(dialog.getByRole("button", { name: "Kaydet" }));
    expect(dialog.getByText("İndirim ara toplamı geçemez.")).toBeTruthy();
    fireEvent.change(dialog.getByLabelText("İndirim"), { target: { value: "40,00" } });
    fireEvent.click(dialog.getByRole("button", { name: "Kaydet" }));
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(getTickets(R).a?.discount).toBe(40);
    expect(screen.getByText("Genel Toplam").parentElement?.textContent).toContain("100,00");
  });
});
