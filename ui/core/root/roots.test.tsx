import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { scopeTasks, type ScopeTask } from "../backgroundTasks";
import { OnlineMonitor } from "../online";
import { getCurrentScope } from "../outbox";
import { DEVICE_KEYS } from "../storage";
import { routeFetch, sampleRestaurant } from "../testing/fakeFetch";
import { AppRoot } from "./AppRoot";
import { WaiterRoot } from "./WaiterRoot";

const homeSession = (roleCode = "owner") => ({
  restaurants: [sampleRestaurant({ roleCode, role: roleCode === "garson" ? "Garson" : "Yönetici" })],
  selection: { restaurantId: "r1", branchId: "b1" },
  profileName: "Ayşe Demir",
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.useRealTimers();
  OnlineMonitor.setOnline(true);
  history.replaceState(null, "", "/");
});

describe("AppRoot", () => {
  it("logs in, reaches home and shows the information card and tiles", async () => {
    routeFetch({
      "GET /auth/business/session": { status: 401 },
      "POST /auth/business/refresh": { status: 401 },
      "POST /auth/business/login": { status: 200, body: homeSession() },
    });
    render(<AppRoot />);
    fireEvent.change(await screen.findByPlaceholderText("E-posta"), { target: { value: "a@b.c" } });
    fireEvent.change(screen.getByPlaceholderText("Şifre"), { target: { value: "x" } });
    fireEvent.click(screen.getByRole("button", { name: /Giriş Yap/ }));
    await screen.findByRole("button", { name: /Kasa İşlemleri/ });
    expect(screen.getByText("Ayşe Demir")).toBeTruthy();
    expect(screen.getByText("Moda")).toBeTruthy();
    expect(screen.getByText("48213")).toBeTruthy();
    expect(document.title).toBe("VELMOR POS | Restoran Id : 48213 | Bağlantı Kuruldu");
    expect(localStorage.getItem(DEVICE_KEYS.restaurantCode)).toBe("48213");

    fireEvent.click(screen.getByRole("button", { name: "Raporlar" }));
    expect(screen.getByRole("heading", { name: "Raporlar" })).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: /Ana Menü/ }));
    expect(screen.getByRole("button", { name: "Masa Takibi" })).toBeTruthy();
  });

  it("offline with a cached session opens home with the failed-connection title, then takes the server's session", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "setInterval", "clearInterval", "Date"] });
    localStorage.setItem(DEVICE_KEYS.sessionCache, JSON.stringify({ savedAt: Date.now(), session: homeSession() }));
    let serverUp = false;
    routeFetch(
      { "GET /auth/business/session": () => (serverUp ? { status: 200, body: { ...homeSession(), profileName: "Sunucudan" } } : "fail") },
      () => (serverUp ? { status: 404 } : "fail"),
    );
    render(<AppRoot />);
    await act(() => vi.advanceTimersByTimeAsync(10));
    expect(screen.getByText("Ayşe Demir")).toBeTruthy();
    expect(document.title).toBe("VELMOR POS | Restoran Id : 48213 | Bağlantı Başarısız");
    expect(screen.getByText("Bağlantı Başarısız")).toBeTruthy();

    serverUp = true;
    await act(() => vi.advanceTimersByTimeAsync(15000));
    expect(screen.getByText("Sunucudan")).toBeTruthy();
    expect(document.title).toBe("VELMOR POS | Restoran Id : 48213 | Bağlantı Kuruldu");
  });

  it("offline without a cached session keeps waiting for the internet", async () => {
    routeFetch({}, "fail");
    render(<AppRoot />);
    await screen.findByText("İnternet bağlantısı bekleniyor…");
    expect(document.title).toContain("Bağlantı Başarısız");
  });

  it("a garson user gets the waiter shell and never the tiles", async () => {
    routeFetch({ "GET /auth/business/session": { status: 200, body: homeSession("garson") } });
    render(<AppRoot />);
    await screen.findByRole("heading", { name: "Masa Takibi" });
    expect(screen.queryByRole("button", { name: /Kasa İşlemleri/ })).toBeNull();
  });

  it("a session without selection or choice leads to login with the no-business notice", async () => {
    routeFetch({ "GET /auth/business/session": { status: 200, body: { restaurants: [sampleRestaurant()], selection: null } } });
    render(<AppRoot />);
    expect((await screen.findByRole("alert")).textContent).toBe("Bu hesaba tanımlı aktif işletme yetkisi bulunamadı.");
  });

  it("a recovery link opens the new password screen and removes the fragment", async () => {
    const calls = routeFetch({});
    history.replaceState(null, "", "/index.html#type=recovery&access_token=aa.bb.cc");
    render(<AppRoot />);
    expect(screen.getByRole("heading", { name: "Yeni şifre" })).toBeTruthy();
    await waitFor(() => expect(location.hash).toBe(""));
    expect(location.pathname).toBe("/index.html");
    expect(calls).toHaveLength(0);
  });

  it("logging out offline stops the session check so the old session cannot come back", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "setInterval", "clearInterval", "Date"] });
    localStorage.setItem(DEVICE_KEYS.sessionCache, JSON.stringify({ savedAt: Date.now(), session: homeSession() }));
    let serverUp = false;
    const calls = routeFetch(
      { "GET /auth/business/session": () => (serverUp ? { status: 200, body: homeSession() } : "fail") },
      () => (serverUp ? { status: 200 } : "fail"),
    );
    render(<AppRoot />);
    await act(() => vi.advanceTimersByTimeAsync(10));
    fireEvent.click(screen.getByRole("button", { name: "Çıkış" }));
    await act(() => vi.advanceTimersByTimeAsync(10));
    expect(screen.getByRole("heading", { name: /Giriş yapın/ })).toBeTruthy();
    serverUp = true;
    await act(() => vi.advanceTimersByTimeAsync(60000));
    expect(screen.getByRole("heading", { name: /Giriş yapın/ })).toBeTruthy();
    expect(calls.filter((c) => c.route === "GET /auth/business/session")).toHaveLength(1);
    expect(localStorage.getItem(DEVICE_KEYS.pendingLogout)).toBe("1");
  });
});

describe("WaiterRoot", () => {
  it("always shows the waiter shell and keeps the title", async () => {
    routeFetch({ "GET /auth/business/session": { status: 200, body: homeSession("owner") } });
    render(<WaiterRoot />);
    await screen.findByRole("heading", { name: "Masa Takibi" });
    expect(screen.queryByRole("button", { name: /Kasa İşlemleri/ })).toBeNull();
    expect(document.title).toBe("Garson Girişi");
  });

  it("shows only the waiting text while offline", async () => {
    routeFetch({}, "fail");
    render(<WaiterRoot />);
    const status = await screen.findByText("İnternet bağlantısı bekleniyor…");
    expect(status.closest("[role=status]")?.textContent).toBe("İnternet bağlantısı bekleniyor…");
  });
});

describe("scope tasks and the current scope", () => {
  it.each([
    ["main page, owner", () => <AppRoot />, "owner", ["all", "app", "app-main"]],
    ["main page, garson", () => <AppRoot />, "garson", ["all", "app"]],
    ["waiter page, owner", () => <WaiterRoot />, "owner", ["all"]],
  ] as const)("%s starts %j for the selected scope and stops them on logout", async (_name, view, roleCode, expected) => {
    const started: string[] = [];
    const stopped: string[] = [];
    const tasks: ScopeTask[] = (["all", "app", "app-main"] as const).map((where) => ({
      where,
      start: (scope) => {
        expect(getCurrentScope()).toEqual(scope);
        started.push(`${where} ${scope.restaurantId}:${scope.branchId}`);
        return () => stopped.push(where);
      },
    }));
    scopeTasks.push(...tasks);
    try {
      routeFetch({ "GET /auth/business/session": { status: 200, body: homeSession(roleCode) } });
      render(view());
      await waitFor(() => expect(started).toHaveLength(expected.length));
      expect(started).toEqual(expected.map((w) => `${w} r1:b1`));
      fireEvent.click(await screen.findByRole("button", { name: /Çıkış/ }));
      await screen.findByPlaceholderText("E-posta");
      // Effect clean-ups may run just after the login screen is drawn.
      await waitFor(() => expect([...stopped].sort()).toEqual([...expected].sort()));
      expect(getCurrentScope()).toBeNull();
    } finally {
      scopeTasks.splice(scopeTasks.length - tasks.length, tasks.length);
    }
  });
});
