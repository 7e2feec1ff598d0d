import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { OnlineMonitor } from "../core/online";
import { readOutbox, resetOutboxMemory, setCurrentScope } from "../core/outbox";
import { normaliseSession } from "../core/session";
import type { SectionProps } from "../core/shell/sections";
import { CACHE_KEYS, writeCache } from "../core/storage";
import { routeFetch, sampleRestaurant } from "../core/testing/fakeFetch";
import { CashOpsScreen } from "./CashOpsScreen";
import { localDate } from "./records";

const scope = { restaurantId: "r1", branchId: "b1" };
const session = normaliseSession({ restaurants: [sampleRestaurant()], selection: scope, profileName: "Ayşe" })!;
const onBack = vi.fn();
const props: SectionProps = {
  night: false,
  session,
  restaurant: session.restaurants[0],
  scope,
  branchName: "Moda",
  online: true,
  onBack,
  theme: { mode: "light" } as unknown as SectionProps["theme"],
  onThemeChange: () => {},
};
const operator = { name: "Ayşe Kaya", roleCode: "kasiyer", roleName: "Kasiyer" };
const closedState = {
  branchId: "b1",
  branchName: "Moda",
  operatorName: "Ayşe",
  session: null,
  rules: { registerActive: true, blockSaleWithoutCash: true, requireDifferenceNote: true, requireMovementDescription: false },
};
const openSession = {
  id: "s1",
  openedByName: "Ayşe",
  openedAt: "2026-12-16T08:00:00.000Z",
  openingMinor: 25000,
  salesMinor: 0,
  refundsMinor: 0,
  inMinor: 0,
  outMinor: 0,
  expectedMinor: 25000,
  movements: [],
};

beforeEach(() => {
  localStorage.clear();
  resetOutboxMemory();
  setCurrentScope(scope);
  OnlineMonitor.setOnline(true);
  onBack.mockClear();
});

afterEach(() => {
  vi.unstubAllGlobals();
  OnlineMonitor.setOnline(true);
  OnlineMonitor.dispose();
});

const menu = (name: string) => fireEvent.click(within(screen.getByRole("navigation", { name: "Kasa İşlemleri" })).getByRole("button", { name }));
const typePin = (pin: string) => {
  for (const d of pin) fireEvent.click(within(screen.getByRole("dialog")).getByRole("button", { name: d }));
};

describe("Kasa Açılış / Kapanış", () => {
  it("without the internet and without a stored state shows the error and cannot open", async () => {
    routeFetch({}, "fail");
    render(<CashOpsScreen {...props} />);
    expect(await screen.findByText("Sunucuya ulaşılamadı.")).toBeTruthy();
    fireEvent.change(screen.getByLabelText("Açılış Nakdi (₺)"), { target: { value: "250" } });
    expect((screen.getByRole("button", { name: "Kasayı Aç" }) as HTMLButtonElement).disabled).toBe(true);
  });

  it("offline over a stored closed drawer, queues the opening and shows the local session", async () => {
    writeCache(CACHE_KEYS.cashBase(scope), closedState);
    routeFetch({}, "fail");
    render(<CashOpsScreen {...props} />);
    await waitFor(() => expect(screen.getByText("Kasa Kapalı")).toBeTruthy());
    fireEvent.change(screen.getByLabelText("Açılış Nakdi (₺)"), { target: { value: "250" } });
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Kasayı Aç" })));
    expect(await screen.findByText("Kasa açıldı.")).toBeTruthy();
    expect(screen.getByText("Kasa Açık")).toBeTruthy();
    expect(screen.getByTestId("cash-expected").textContent).toBe("₺250,00");
    expect(readOutbox(scope).pending.map((e) => [e.kind, e.body])).toEqual([["cash.open", { openingAmount: "250.00" }]]);
  });

  it("closes with a counted amount, asks for the note of a difference, and names the PIN's owner", async () => {
    const bodies: unknown[] = [];
    routeFetch({
      "GET /auth/business/cash": { status: 200, body: { ...closedState, session: openSession } },
      "POST /auth/business/staff/unlock": { status: 200, body: operator },
      "POST /auth/business/cash/close": (init) => {
        bodies.push(JSON.parse(String(init.body)));
        return { status: 200, body: { ...closedState, alerts: ["Kasada ₺250,00 eksik."] } };
      },
    });
    render(<CashOpsScreen {...props} />);
    fireEvent.click(await screen.findByRole("button", { name: "Kasa Kapanışına Geç" }));
    fireEvent.change(screen.getByLabelText("Sayılmış Gerçek Nakit (₺)"), { target: { value: "0" } });
    expect(screen.getByText("−₺250,00")).toBeTruthy();
    expect(screen.getByText(/Kasa Açığı/)).toBeTruthy();
    const closeButton = screen.getByRole("button", { name: "Kasayı Kapat" }) as HTMLButtonElement;
    expect(closeButton.disabled).toBe(true);
    fireEvent.change(screen.getByLabelText(/Fark Açıklaması/), { target: { value: "  bozuk para  " } });
    fireEvent.click(closeButton);
    typePin("1234");
    expect(await screen.findByText("Kasa kapatıldı. Kapatan: Ayşe Kaya Kasada ₺250,00 eksik.")).toBeTruthy();
    expect(bodies).toEqual([{ countedAmount: "0.00", differenceNote: "bozuk para", requestId: expect.any(String) }]);
    expect(screen.queryByRole("dialog")).toBeNull();
  });
});

describe("Nakit Giriş / Çıkış", () => {
  it.each(["0", "12,345", "abc"])("refuses %j with the amount text and queues nothing", async (amount) => {
    writeCache(CACHE_KEYS.cashBase(scope), { ...closedState, session: openSession });
    routeFetch({}, "fail");
    render(<CashOpsScreen {...props} />);
    menu("Nakit Giriş / Çıkış");
    fireEvent.change(await screen.findByLabelText("Tutar (₺)"), { target: { value: amount } });
    fireEvent.click(screen.getByRole("button", { name: "Girişi Kaydet" }));
    expect(screen.getByText("Geçerli bir tutar girin.")).toBeTruthy();
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(readOutbox(scope).pending).toEqual([]);
  });

  it("records a cash-out after the PIN and lists it among today's movements", async () => {
    const now = new Date().toISOString();
    routeFetch({
      "GET /auth/business/cash": { status: 200, body: { ...closedState, session: openSession } },
      "POST /auth/business/staff/unlock": { status: 200, body: operator },
      "POST /auth/business/cash/movements": {
        status: 200,
        body: {
          ...closedState,
          session: { ...openSession, outMinor: 4000, expectedMinor: 21000, movements: [{ id: "m1", direction: "OUT", amountMinor: 4000, description: "", createdByName: "Ayşe", createdAt: now }] },
        },
      },
    });
    render(<CashOpsScreen {...props} />);
    menu("Nakit Giriş / Çıkış");
    fireEvent.click(await screen.findByRole("button", { name: "－ Nakit Çıkışı" }));
    fireEvent.change(screen.getByLabelText("Tutar (₺)"), { target: { value: "40" } });
    fireEvent.click(screen.getByRole("button", { name: "Çıkışı Kaydet" }));
    expect(screen.getByRole("dialog", { name: "Nakit Çıkışı · PIN" }).textContent).toContain("₺40,00 işlemi onaylamak için 4 haneli PIN girin.");
    typePin("1234");
    expect(await screen.findByText("Nakit çıkışı kaydedildi")).toBeTruthy();
    expect(screen.getByText("1 hareket")).toBeTruthy();
    expect(screen.getByText("− ₺40,00")).toBeTruthy();
  });
});

describe("Kasa Hareketleri and Kasa Geçmişi", () => {
  const day = (offset: number) => {
    const d = new Date();
    return localDate(new Date(d.getFullYear(), d.getMonth(), d.getDate() + offset));
  };
  const history = {
    sessions: [
      { id: "h1", openedAt: "2026-12-10T08:00:00.000Z", closedAt: "2026-12-10T20:00:00.000Z", openedBy: "Ayşe", closedBy: "Mehmet", openingMinor: 25000, expectedMinor: 40000, countedMinor: 38500, differenceMinor: -1500, differenceNote: "" },
      { id: "h2", openedAt: "2026-12-11T08:00:00.000Z", closedAt: "2026-12-11T20:00:00.000Z", openedBy: "Ayşe", closedBy: "Ayşe", openingMinor: 25000, expectedMinor: 30000, countedMinor: 30000, differenceMinor: 0, differenceNote: "" },
    ],
    summary: { total: 2, balanced: 1, shortage: 1, surplus: 0 },
  };

  it("says there is no open drawer in the ledger opened from the menu", async () => {
    routeFetch({ "GET /auth/business/cash": { status: 200, body: closedState }, "GET /auth/business/cash/ledger": { status: 200, body: { entries: [] } } });
    render(<CashOpsScreen {...props} />);
    menu("Kasa Hareketleri");
    expect(await screen.findByText("Açık kasa bulunmuyor.")).toBeTruthy();
  });

  it("shows the last 30 days, refuses a start after the end without a request, filters without moving the figures, and opens a session's ledger", async () => {
    const calls = routeFetch({
      "GET /auth/business/cash": { status: 200, body: closedState },
      "GET /auth/business/cash/history": { status: 200, body: history },
      "GET /auth/business/cash/ledger": { status: 200, body: { sessionId: "h1", status: "CLOSED", entries: [{ id: "e1", type: "opening", description: "", user: "Ayşe", amountMinor: 25000, balanceMinor: 25000, createdAt: "2026-12-10T08:00:00.000Z" }] } },
    });
    render(<CashOpsScreen {...props} />);
    menu("Kasa Geçmişi");
    expect(await screen.findByText("2 kayıt")).toBeTruthy();
    const historyCalls = () => calls.filter((c) => c.route === "GET /auth/business/cash/history");
    expect(historyCalls()).toHaveLength(1);
    expect(screen.getByRole("button", { name: "Son 30 Gün" }).getAttribute("aria-pressed")).toBe("true");
    const card = screen.getByLabelText("Kasa Detayı");
    expect(card.textContent).toContain("Kasa Farkı: −₺15,00");
    expect(card.textContent).toContain("Açıklama bulunamadı.");

    fireEvent.click(screen.getByRole("button", { name: "Tam" }));
    expect(screen.getByLabelText("Kasa Detayı").textContent).toContain("Kasa farkı bulunmuyor.");
    fireEvent.click(screen.getByRole("button", { name: "Eksik" }));
    fireEvent.change(screen.getByLabelText("Kullanıcı ara"), { target: { value: "zeynep" } });
    expect(screen.getByText("Seçtiğiniz filtrelere uygun kapanmış kasa bulunamadı.")).toBeTruthy();
    expect(screen.getByText("Eksik Kapanış").nextSibling?.textContent).toBe("1");

    fireEvent.change(screen.getByLabelText("Başlangıç"), { target: { value: day(1) } });
    expect(screen.getByText("Başlangıç tarihi bitişten sonra olamaz.")).toBeTruthy();
    expect(screen.getByRole("button", { name: "Son 30 Gün" }).getAttribute("aria-pressed")).toBe("false");
    expect(historyCalls()).toHaveLength(1);

    fireEvent.change(screen.getByLabelText("Kullanıcı ara"), { target: { value: "" } });
    fireEvent.click(screen.getByRole("button", { name: "Kasa Hareketlerini Gör" }));
    expect(await screen.findByText("Kasa Açılışı")).toBeTruthy();
    expect(calls.some((c) => c.route === "GET /auth/business/cash/ledger")).toBe(true);
  });
});

describe("Kasa Ayarları", () => {
  const settings = {
    version: 3,
    saved: false,
    canEdit: true,
    businessName: "Deniz Lokantası",
    branchName: "Moda",
    roles: [
      { code: "owner", name: "Yönetici" },
      { code: "kasiyer", name: "Kasiyer" },
    ],
    general: { registerName: "Ana Kasa", isActive: true },
    rules: {},
    optionalRules: { managerApprovalForCashOut: false, managerApprovalThreshold: "500", allowInterimCount: true },
    permissions: { editSettings: { owner: false, kasiyer: false } },
    notifications: { longOpenAlert: true, longOpenHours: 12, highCashOutThreshold: "1000" },
    printing: { paperWidth: "80" },
  };

  it("validates amounts and hours before saving, keeps the owner's settings right, and guards leaving with unsaved changes", async () => {
    const saves: unknown[] = [];
    routeFetch({
      "GET /auth/business/cash": { status: 200, body: closedState },
      "GET /auth/business/cash/settings": { status: 200, body: settings },
      "POST /auth/business/cash/settings": (init) => {
        saves.push(JSON.parse(String(init.body)));
        return { status: 200, body: { ...settings, ...JSON.parse(String(init.body)), saved: true } };
      },
    });
    render(<CashOpsScreen {...props} />);
    menu("Kasa Ayarları");
    expect(await screen.findByText("Henüz kaydedilmedi. Varsayılanlar gösteriliyor.")).toBeTruthy();
    const save = () => screen.getByRole("button", { name: "Değişiklikleri Kaydet" }) as HTMLButtonElement;

    fireEvent.click(screen.getByRole("switch", { name: /Nakit çıkışında yönetici onayı/ }));
    fireEvent.change(screen.getByLabelText("Onay gerektiren asgari tutar (₺)"), { target: { value: "12,345" } });
    fireEvent.click(screen.getByRole("switch", { name: /Nakit çıkışında yönetici onayı/ }));
    expect(save().disabled).toBe(true);
    fireEvent.click(screen.getByRole("switch", { name: /Nakit çıkışında yönetici onayı/ }));
    fireEvent.change(screen.getByLabelText("Onay gerektiren asgari tutar (₺)"), { target: { value: "12,34" } });
    expect(save().disabled).toBe(false);

    fireEvent.click(screen.getByRole("tab", { name: "Bildirimler" }));
    for (const hours of ["0", "169"]) {
      fireEvent.change(screen.getByLabelText("Uyarı süresi (saat)"), { target: { value: hours } });
      expect(screen.getByText("1 ile 168 arasında olmalı.")).toBeTruthy();
      expect(save().disabled).toBe(true);
    }
    fireEvent.change(screen.getByLabelText("Uyarı süresi (saat)"), { target: { value: "24" } });

    fireEvent.click(screen.getByRole("tab", { name: "Kullanıcı Yetkileri" }));
    const ownerBox = screen.getByRole("checkbox", { name: "Kasa Ayarlarını Değiştirme — Yönetici" }) as HTMLInputElement;
    expect([ownerBox.checked, ownerBox.disabled]).toEqual([true, true]);

    menu("Kasa Geçmişi");
    const dialog = screen.getByRole("dialog", { name: "Kaydedilmemiş değişiklik" });
    expect(dialog.textContent).toContain("Kaydedilmemiş kasa ayarları var. Ayrılmak istiyor musunuz?");
    fireEvent.keyDown(window, { key: "Escape" });
    expect(screen.queryByRole("dialog")).toBeNull();

    await act(async () => fireEvent.click(save()));
    expect(await screen.findByText("Kasa ayarları kaydedildi.")).toBeTruthy();
    expect(saves).toEqual([
      expect.objectContaining({
        version: 3,
        optionalRules: { managerApprovalForCashOut: true, managerApprovalThreshold: "12,34", allowInterimCount: true },
        notifications: expect.objectContaining({ longOpenHours: 24 }),
      }),
    ]);
    menu("← Ana Menü");
    expect(onBack).toHaveBeenCalled();
  });
});
