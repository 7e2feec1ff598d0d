import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { enqueueOperation, flushOutbox, readOutbox, resetOutboxMemory, setCurrentScope } from "../outbox";
import { scopeKey, SCOPE_KEYS } from "../storage";
import { shellSources } from "./sections";
import { badgeLook, SyncStatusBadge } from "./SyncStatusBadge";

const scope = { restaurantId: "r1", branchId: "b1" };
const panel = () => screen.getByRole("region", { name: "Bağlantı ve bekleyen işlemler" });
const tables = { count: 0 };

beforeEach(() => {
  localStorage.clear();
  resetOutboxMemory();
  setCurrentScope(scope);
  tables.count = 0;
  shellSources.useTableChanges = () => tables.count;
});

afterEach(() => {
  vi.unstubAllGlobals();
  shellSources.useTableChanges = () => 0;
});

describe("badgeLook", () => {
  it.each([
    [true, 0, 0, 0, false, false, "blue", "Uyarı var"],
    [false, 0, 0, 0, false, true, "amber", "Çevrimdışı"],
    [false, 3, 0, 0, false, true, "amber", "Çevrimdışı · 3 bekleyen"],
    [true, 2, 0, 0, false, true, "blue", "Gönderiliyor · 2 bekleyen"],
    [true, 2, 1, 0, false, true, "red", "Gönderilemeyen işlem var · 2 bekleyen"],
    [false, 0, 1, 0, false, true, "red", "Çevrimdışı"],
    [true, 0, 0, 1, false, true, "blue", "Uyarı var"],
    [true, 0, 0, 0, true, true, "blue", "Uyarı var"],
  ])("online %s, waiting %s, failed %s, alerts %s, near full %s", (online, waiting, failed, alerts, nearFull, visible, colour, label) => {
    const look = badgeLook(online, waiting, failed, alerts, nearFull);
    expect(look.visible).toBe(visible);
    if (visible) expect([look.colour, look.label]).toEqual([colour, label]);
  });
});

describe("SyncStatusBadge", () => {
  it("is hidden without a scope, and online with nothing to show", () => {
    const { container, rerender } = render(<SyncStatusBadge scope={scope} online />);
    expect(container.textContent).toBe("");
    rerender(<SyncStatusBadge scope={null} online={false} />);
    expect(container.textContent).toBe("");
  });

  it("counts queued money operations with the table changes, and explains them offline", () => {
    tables.count = 1;
    render(<SyncStatusBadge scope={scope} online={false} />);
    act(() => {
      enqueueOperation(scope, { id: "o1", kind: "cash.open", body: {}, occurredAt: "2026-12-16T10:00:00Z" });
      enqueueOperation(scope, { id: "o2", kind: "cash.movement", body: {}, occurredAt: "2026-12-16T10:01:00Z" });
    });
    const button = screen.getByRole("button", { name: "Çevrimdışı · 3 bekleyen" });
    expect(button.className).toContain("vp-sync-amber");
    fireEvent.click(button);
    expect(panel().textContent).toContain("İnternet yok");
    expect(panel().textContent).toContain("internet gelince otomatik gönderilir");
    expect(panel().textContent).toContain("Bekleyen: 2 ödeme/kasa işlemi, 1 masa değişikliği");
  });

  it("lists a failed operation with its time and reason, retries or deletes it, and clears the server's warnings", async () => {
    vi.stubGlobal(
      "fetch",
      vi.fn(async (_url: string, init: RequestInit) => {
        const id = JSON.parse(String(init.body)).requestId;
        return id === "bad"
          ? new Response(JSON.stringify({ message: "Bu kasa zaten açık." }), { status: 409 })
          : new Response(JSON.stringify({ alerts: ["Kasa 12 saattir açık."] }), { status: 200 });
      }),
    );
    const at = new Date(2026, 11, 16, 9, 5).toISOString();
    enqueueOperation(scope, { id: "bad", kind: "cash.open", body: {}, occurredAt: at });
    enqueueOperation(scope, { id: "ok", kind: "cash.movement", body: {}, occurredAt: at });
    await act(() => flushOutbox(scope));
    render(<SyncStatusBadge scope={scope} online />);
    const button = screen.getByRole("button", { name: "Gönderilemeyen işlem var" });
    expect(button.className).toContain("vp-sync-red");
    fireEvent.click(button);
    expect(panel().textContent).toContain("Kasa açılışı · 09:05 Bu kasa zaten açık.");
    expect(panel().textContent).toContain("Gönderilirken sunucu uyardı");
    expect(panel().textContent).toContain("Kasa 12 saattir açık.");

    fireEvent.click(screen.getByRole("button", { name: "Tamam" }));
    expect(panel().textContent).not.toContain("Gönderilirken sunucu uyardı");
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Yeniden dene" })));
    expect(readOutbox(scope).failed.map((e) => e.id)).toEqual(["bad"]);
    fireEvent.click(screen.getByRole("button", { name: "Sil" }));
    expect(readOutbox(scope).failed).toEqual([]);
    expect(screen.queryByRole("button", { name: /Gönderilemeyen/ })).toBeNull();
  });

  it("warns when the device's storage is nearly full", () => {
    localStorage.setItem(
      scopeKey(SCOPE_KEYS.outbox, scope),
      JSON.stringify({ pending: [], failed: [], alerts: [], pad: "x".repeat(2_400_001) }),
    );
    resetOutboxMemory();
    render(<SyncStatusBadge scope={scope} online />);
    fireEvent.click(screen.getByRole("button", { name: "Uyarı var" }));
    expect(panel().textContent).toContain("Cihaz hafızası dolmak üzere.");
  });
});
