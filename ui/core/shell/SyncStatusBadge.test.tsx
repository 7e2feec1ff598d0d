import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { resetTableStores, setZones } from "../../tables/tableSync";
import { SyncStatusBadge } from "./SyncStatusBadge";

afterEach(() => resetTableStores());

const panel = () => screen.getByRole("region", { name: "Bağlantı ve bekleyen işlemler" });

describe("SyncStatusBadge", () => {
  it("is hidden online with nothing waiting and without a restaurant", () => {
    const { container, rerender } = render(<SyncStatusBadge restaurantId="r1" online />);
    expect(container.textContent).toBe("");
    rerender(<SyncStatusBadge restaurantId={null} online={false} />);
    expect(container.textContent).toBe("");
  });

  it("shows offline in amber, and the unsent table changes with their panel", () => {
    const { rerender } = render(<SyncStatusBadge restaurantId="r1" online={false} />);
    const button = screen.getByRole("button", { name: "Çevrimdışı" });
    expect(button.className).toContain("vp-sync-offline");
    fireEvent.click(button);
    expect(panel().textContent).toContain("İnternet yok");
    expect(panel().textContent).toContain("Satışlar ve kasa işlemleri bu cihazda saklanıyor");
    act(() => setZones("r1", [{ id: "z1", name: "Bahçe", tables: [] }]));
    expect(screen.getByRole("button", { name: "Çevrimdışı · 1 bekleyen" })).toBeTruthy();
    rerender(<SyncStatusBadge restaurantId="r1" online />);
    expect(screen.getByRole("button", { name: "Gönderiliyor · 1 bekleyen" }).className).toContain("vp-sync-online");
    expect(panel().textContent).toContain("Bekleyen işlemler sırayla sunucuya gönderiliyor.");
    expect(panel().textContent).toContain("Bekleyen: 1 masa değişikliği");
    fireEvent.click(screen.getByRole("button", { name: "Gönderiliyor · 1 bekleyen" }));
    expect(screen.queryByRole("region")).toBeNull();
  });
});
