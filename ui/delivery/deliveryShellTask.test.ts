import { describe, expect, it } from "vitest";
import { newOrderToast } from "./deliveryShellTask";

const order = (number: string, platform: string, total: number) => ({ id: number, number, platform, customer: "Ayşe", total });

describe("the new-order notification", () => {
  it.each([
    [[order("5501", "getir", 230.5)], "Yeni sipariş geldi", "#5501 · getir · ₺230,50"],
    [[order("1006", "manual", 75)], "Yeni sipariş geldi", "#1006 · Manuel · ₺75,00"],
    [[order("1", "getir", 1), order("2", "trendyol", 2)], "2 yeni sipariş geldi", "Paket Servis ekranında görüntüleyin"],
  ])("%#", (orders, title, detail) => {
    expect(newOrderToast(orders)).toEqual({ title, detail, target: "package" });
  });
});
