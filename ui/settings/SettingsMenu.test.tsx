import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { BusinessSession } from "../core/session";
import { routeFetch, sampleRestaurant } from "../core/testing/fakeFetch";
import { readPinStore } from "../core/staffPin/offlinePins";
import { DEFAULT_THEME } from "../core/theme";
import { installFeatures } from "../app/features";
import { SettingsMenu } from "./SettingsMenu";

// The pages behind the menu are registered by the composition root, as in the app.
installFeatures();

const ownerUnlock = { name: "Mehmet Demir", roleCode: "owner", roleName: "Yönetici", operatorToken: "grant-1", operatorTokenExpiresAt: 1 };
const waiterUnlock = { name: "Ayşe Kaya", roleCode: "garson", roleName: "Garson" };

beforeEach(() => localStorage.clear());
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

function renderMenu(roleCode: string) {
  const restaurant = sampleRestaurant({ roleCode });
  const session = { restaurants: [restaurant], selection: { restaurantId: "r1", branchId: "b1" }, profileName: "X" } as unknown as BusinessSession;
  render(
    <SettingsMenu
      night={false}
      session={session}
      restaurant={session.restaurants[0]}
      scope={{ restaurantId: "r1", branchId: "b1" }}
      branchName="Moda"
      online
      onBack={() => {}}
      theme={DEFAULT_THEME}
      onThemeChange={() => {}}
    />,
  );
}

function type(pin: string) {
  for (const d of pin) fireEvent.click(screen.getByRole("button", { name: d }));
}

const operatorHeader = (init: RequestInit) => (init.headers as Record<string, string>)["x-velmor-operator"];

describe("SettingsMenu and the owner's settings", () => {
  it("under another account's login the printer page asks for the owner's PIN and sends its grant while open", async () => {
    const calls = routeFetch(
      {
        "POST /auth/business/staff/unlock": (init) => ({
          status: 200,
          body: JSON.parse(String(init.body)).pin === "1111" ? ownerUnlock : waiterUnlock,
        }),
      },
      { status: 200, body: {} },
    );
    renderMenu("kasa");
    fireEvent.click(screen.getByRole("button", { name: "Yazıcı" }));
    expect(screen.getByRole("heading", { name: "Yazıcı" })).toBeTruthy();
    type("2222");
    expect(await screen.findByText("Yönetici pini gerekli.")).toBeTruthy();

    type("1111");
    await waitFor(() => expect(calls.some((c) => c.route === "GET /auth/business/print/devices")).toBe(true));
    const loads = calls.filter((c) => c.route === "GET /auth/business/print/devices");
    expect(loads.every((c) => operatorHeader(c.init) === "grant-1")).toBe(true);
    // The grant is never kept on the device with the remembered PIN.
    await waitFor(() => expect(readPinStore("r1").entries.length).toBeGreaterThan(0));
    expect(JSON.stringify(readPinStore("r1"))).not.toContain("grant-1");

    // Leaving the page ends it.
    fireEvent.click(screen.getByRole("button", { name: "Masa Yönetimi" }));
    const before = calls.length;
    fireEvent.click(screen.getByRole("button", { name: "Yazıcı" }));
    type("2");
    expect(calls.length).toBe(before);
    type("222");
    await waitFor(() => expect(calls.length).toBe(before + 1));
    expect(operatorHeader(calls[before].init)).toBeUndefined();
  });

  it("the owner's own login opens the management pages directly, without a grant", async () => {
    const calls = routeFetch({}, { status: 200, body: {} });
    renderMenu("owner");
    fireEvent.click(screen.getByRole("button", { name: "Yazıcı" }));
    await waitFor(() => expect(calls.some((c) => c.route === "GET /auth/business/print/devices")).toBe(true));
    expect(calls.every((c) => operatorHeader(c.init) === undefined)).toBe(true);
    expect(screen.queryByText("4 haneli pininizi girin.")).toBeNull();
  });
});
