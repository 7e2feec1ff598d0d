import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { shellTasks, type ShellTask, type ShellTaskContext } from "../core/backgroundTasks";
import { OnlineMonitor } from "../core/online";
import { normaliseSession } from "../core/session";
import { emitWindowEvent, WINDOW_EVENTS } from "../core/storage";
import { routeFetch, sampleRestaurant } from "../core/testing/fakeFetch";
import { ToastStack, ToastStore } from "../core/toasts";
import { MainShell } from "../core/shell/MainShell";
import { OFFLINE_BANNER_TEXT } from "../core/shell/sections";
import { installFeatures } from "./features";

installFeatures();

const session = normaliseSession({
  restaurants: [sampleRestaurant({ branches: [] })],
  selection: { restaurantId: "r1", branchId: null },
  profileName: "Ayşe",
})!;

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "setInterval", "clearInterval"] });
  routeFetch({});
});
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  OnlineMonitor.setOnline(true);
});

describe("ToastStack", () => {
  it("keeps the newest three, closes each after 5 s and on ×", async () => {
    const store = new ToastStore();
    render(<ToastStack store={store} />);
    act(() => {
      for (const n of [1, 2, 3, 4]) store.push({ title: `Bildirim ${n}`, detail: "" });
    });
    expect(screen.queryByText("Bildirim 1")).toBeNull();
    expect(screen.getAllByRole("status")).toHaveLength(3);
    fireEvent.click(screen.getAllByRole("button", { name: "Kapat" })[0]);
    expect(screen.queryByText("Bildirim 2")).toBeNull();
    await act(() => vi.advanceTimersByTimeAsync(5000));
    expect(screen.queryAllByRole("status")).toHaveLength(0);
  });
});

describe("MainShell", () => {
  it("shows the branch fallback, the role and the empty last row", () => {
    render(<MainShell session={session} onLogout={() => {}} />);
    expect(screen.getByText("Merkez")).toBeTruthy();
    expect(screen.getByText("Yönetici")).toBeTruthy();
    expect(document.querySelectorAll(".vp-tile-empty")).toHaveLength(3);
  });

  it("background work gets notify and the current section; a pressed notification opens its target", () => {
    let context: ShellTaskContext | null = null;
    const stop = vi.fn();
    const task: ShellTask = {
      shells: ["main"],
      start: (c) => {
        context = c;
        return stop;
      },
    };
    shellTasks.push(task);
    try {
      const { unmount } = render(<MainShell session={session} onLogout={() => {}} />);
      expect(context!.restaurant.id).toBe("r1");
      expect(context!.currentSection()).toBe("home");
      act(() => context!.notify({ title: "Masa 4: hesap istedi", detail: "QR menüden", target: "qr" }));
      fireEvent.click(screen.getByRole("button", { name: /Masa 4: hesap istedi/ }));
      expect(screen.getByRole("heading", { name: "QR İşlemleri" })).toBeTruthy();
      expect(context!.currentSection()).toBe("qr");
      act(() => context!.notify({ title: "Yeni sipariş geldi", detail: "#12 · Manuel · ₺150,00" }));
      fireEvent.click(screen.getByRole("button", { name: /Yeni sipariş geldi/ }));
      expect(screen.getByRole("heading", { name: "Paket Servis" })).toBeTruthy();
      unmount();
      expect(stop).toHaveBeenCalledTimes(1);
    } finally {
      shellTasks.splice(shellTasks.indexOf(task), 1);
    }
  });

  it("puts the offline banner above sections that need the internet only", () => {
    OnlineMonitor.setOnline(false);
    render(<MainShell session={session} onLogout={() => {}} />);
    expect(screen.getByText("Bağlantı Başarısız")).toBeTruthy();
    expect(screen.queryByText(OFFLINE_BANNER_TEXT)).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Paket Servis" }));
    expect(screen.getByText(OFFLINE_BANNER_TEXT)).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: /Ana Menü/ }));
    fireEvent.click(screen.getByRole("button", { name: /Kasa İşlemleri/ }));
    expect(screen.queryByText(OFFLINE_BANNER_TEXT)).toBeNull();
  });

  it("shows print errors at the bottom, replaces them, and hides them after 12 s", async () => {
    render(<MainShell session={session} onLogout={() => {}} />);
    act(() => emitWindowEvent(WINDOW_EVENTS.printError, "Yazıcıya bağlanılamadı."));
    expect(screen.getByRole("alert").textContent).toContain("Yazıcıya bağlanılamadı.");
    await act(() => vi.advanceTimersByTimeAsync(6000));
    act(() => emitWindowEvent(WINDOW_EVENTS.printError, ""));
    expect(screen.getByRole("alert").textContent).toContain("Yazdırılamadı.");
    await act(() => vi.advanceTimersByTimeAsync(11000));
    expect(screen.getByRole("alert")).toBeTruthy();
    await act(() => vi.advanceTimersByTimeAsync(1000));
    expect(screen.queryByRole("alert")).toBeNull();
    act(() => emitWindowEvent(WINDOW_EVENTS.printError, "Kağıt bitti."));
    fireEvent.click(screen.getByRole("button", { name: "Kapat" }));
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("switches to night when the automatic day window ends", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "setInterval", "clearInterval", "Date"] });
    vi.setSystemTime(new Date(2026, 5, 1, 18, 59, 59));
    localStorage.setItem("velmor-pos-theme", JSON.stringify({ mode: "day", auto: true, dayStart: "07:00", nightStart: "19:00" }));
    const { container } = render(<MainShell session={session} onLogout={() => {}} />);
    const shell = container.querySelector(".vp-shell")!;
    expect(shell.classList.contains("vp-night")).toBe(false);
    await act(() => vi.advanceTimersByTimeAsync(1000));
    expect(shell.classList.contains("vp-night")).toBe(true);
  });

  it("opens guarded settings with the owner's PIN only, forgets it on leaving, and returns home", async () => {
    const pins: Record<string, unknown> = {
      "1111": { name: "Mehmet Demir", roleCode: "owner", roleName: "Yönetici" },
      "2222": { name: "Ayşe Kaya", roleCode: "garson", roleName: "Garson" },
    };
    routeFetch({
      "POST /auth/business/staff/unlock": (init) => ({ status: 200, body: pins[JSON.parse(String(init.body)).pin] }),
    });
    const typePin = (pin: string) => {
      for (const d of pin) fireEvent.click(screen.getByRole("button", { name: d }));
    };
    render(<MainShell session={session} onLogout={() => {}} />);
    fireEvent.click(screen.getByRole("button", { name: "Ayarlar" }));
    expect(screen.getByRole("button", { name: "Görünüm" }).getAttribute("aria-current")).toBe("page");
    fireEvent.click(screen.getByRole("button", { name: /Kullanıcı Yönetimi/ }));
    expect(screen.getByRole("heading", { name: "Kullanıcı Yönetimi" })).toBeTruthy();
    typePin("2222");
    await vi.waitFor(() => expect(screen.getByText("Yönetici pini gerekli.")).toBeTruthy());
    typePin("1111");
    await vi.waitFor(() => expect(screen.queryByText("4 haneli pininizi girin.")).toBeNull());
    fireEvent.click(screen.getByRole("button", { name: "Görünüm" }));
    fireEvent.click(screen.getByRole("button", { name: /Kullanıcı Yönetimi/ }));
    expect(screen.getByText("4 haneli pininizi girin.")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Ana menü" }));
    expect(screen.getByRole("button", { name: "Görünüm" }).getAttribute("aria-current")).toBe("page");
    fireEvent.click(screen.getByRole("button", { name: "Ana Menü" }));
    expect(screen.getByRole("button", { name: "Masa Takibi" })).toBeTruthy();
  });

  it("locks Masa Takibi until a staff PIN opens it, and asks again after leaving", async () => {
    routeFetch({ "POST /auth/business/staff/unlock": { status: 200, body: { name: "Ayşe Kaya", roleCode: "garson", roleName: "Garson" } } });
    render(<MainShell session={session} onLogout={() => {}} />);
    fireEvent.click(screen.getByRole("button", { name: "Masa Takibi" }));
    expect(screen.getByText("4 haneli pininizi girin.")).toBeTruthy();
    for (const d of "2222") fireEvent.click(screen.getByRole("button", { name: d }));
    await vi.waitFor(() => expect(screen.getByText("Garson · Ayşe Kaya")).toBeTruthy());
    expect(screen.getByText("Henüz alan yok.")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: /Ana Menü/ }));
    fireEvent.click(screen.getByRole("button", { name: "Masa Takibi" }));
    expect(screen.getByText("4 haneli pininizi girin.")).toBeTruthy();
  });
});
