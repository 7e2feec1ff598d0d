import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { routeFetch } from "../testing/fakeFetch";
import { keypadScale, ownerOnly, StaffPinLock } from "./StaffPinLock";

const waiter = { name: "Ayşe Kaya", roleCode: "garson", roleName: "Garson" };
const owner = { name: "Mehmet Demir", roleCode: "owner", roleName: "Yönetici" };

beforeEach(() => localStorage.clear());
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

function type(pin: string) {
  for (const d of pin) fireEvent.click(screen.getByRole("button", { name: d }));
}

describe("StaffPinLock", () => {
  it("unlocks with the fourth digit and hands over the operator", async () => {
    const calls = routeFetch({ "POST /auth/business/staff/unlock": { status: 200, body: waiter } });
    const onUnlock = vi.fn();
    render(<StaffPinLock restaurantId="r1" onBack={() => {}} onUnlock={onUnlock} />);
    expect(screen.getByRole("heading", { name: "Masa Takibi" })).toBeTruthy();
    expect(screen.getByText("4 haneli pininizi girin.")).toBeTruthy();
    type("12");
    fireEvent.click(screen.getByRole("button", { name: "Sil" }));
    type("345");
    await vi.waitFor(() => expect(onUnlock).toHaveBeenCalledWith(waiter));
    expect(calls.filter((c) => c.route === "POST /auth/business/staff/unlock").map((c) => JSON.parse(String(c.init.body)))).toEqual([
      { pin: "1345" },
    ]);
  });

  it.each([
    { label: "waiter on an owner-only lock", reply: { status: 200, body: waiter }, text: "Yönetici pini gerekli." },
    { label: "server refusal", reply: { status: 400, body: { message: "Pin hatalı." } }, text: "Pin hatalı." },
    { label: "refusal without text", reply: { status: 400 }, text: "İşlem tamamlanamadı." },
  ])("$label stays locked with its message and clears the digits", async ({ reply, text }) => {
    routeFetch({ "POST /auth/business/staff/unlock": reply });
    const onUnlock = vi.fn();
    render(<StaffPinLock restaurantId="r1" title="Kullanıcı Yönetimi" validate={ownerOnly} onBack={() => {}} onUnlock={onUnlock} />);
    type("1234");
    expect(await screen.findByText(text)).toBeTruthy();
    expect(screen.getByLabelText("0 hane girildi")).toBeTruthy();
    expect(onUnlock).not.toHaveBeenCalled();
    // Any key clears the error.
    type("5");
    expect(screen.queryByText(text)).toBeNull();
  });

  it("the owner opens an owner-only lock; keys wait while a check runs", async () => {
    let release: () => void = () => {};
    const gate = new Promise<void>((r) => (release = r));
    const fetchFn = vi.fn(async () => {
      await gate;
      return new Response(JSON.stringify(owner), { status: 200 });
    });
    vi.stubGlobal("fetch", fetchFn);
    const onUnlock = vi.fn();
    render(<StaffPinLock restaurantId="r1" validate={ownerOnly} onBack={() => {}} onUnlock={onUnlock} />);
    type("1111");
    type("2");
    expect(screen.getByLabelText("4 hane girildi")).toBeTruthy();
    await act(async () => release());
    await vi.waitFor(() => expect(onUnlock).toHaveBeenCalledWith(owner));
    expect(fetchFn).toHaveBeenCalledTimes(1);
  });

  it("the back key runs the back action with its label", () => {
    const onBack = vi.fn();
    render(<StaffPinLock restaurantId="r1" backLabel="Çıkış" onBack={onBack} onUnlock={() => {}} />);
    fireEvent.click(screen.getByRole("button", { name: "Çıkış" }));
    expect(onBack).toHaveBeenCalled();
  });

  describe("on a keyboard", () => {
    const key = (init: KeyboardEventInit) => fireEvent.keyDown(window, init);

    it("digits of the top row and the numpad, Backspace and Escape work the keypad", async () => {
      const calls = routeFetch({ "POST /auth/business/staff/unlock": { status: 200, body: waiter } });
      const onUnlock = vi.fn();
      const onBack = vi.fn();
      render(<StaffPinLock restaurantId="r1" onBack={onBack} onUnlock={onUnlock} />);
      key({ key: "9", code: "Digit9" });
      key({ key: "8", code: "Numpad8" });
      expect(screen.getByLabelText("2 hane girildi")).toBeTruthy();
      // Escape clears what was typed and leaves the screen alone.
      key({ key: "Escape", code: "Escape" });
      expect(screen.getByLabelText("0 hane girildi")).toBeTruthy();
      expect(onBack).not.toHaveBeenCalled();
      key({ key: "1", code: "Digit1" });
      key({ key: "x", code: "KeyX" });
      key({ key: "2", code: "Digit2", ctrlKey: true });
      key({ key: "End", code: "Numpad1" }); // the numpad without Num Lock
      key({ key: "Backspace", code: "Backspace" });
      key({ key: "3", code: "Digit3" });
      key({ key: "4", code: "Numpad4" });
      key({ key: "5", code: "Digit5" });
      await vi.waitFor(() => expect(onUnlock).toHaveBeenCalledWith(waiter));
      expect(calls.filter((c) => c.route === "POST /auth/business/staff/unlock").map((c) => JSON.parse(String(c.init.body)))).toEqual([
        { pin: "1345" },
      ]);
    });

    it("a wrong PIN's message is cleared by the next key; typing in a field is left to the field", async () => {
      routeFetch({ "POST /auth/business/staff/unlock": { status: 400, body: { message: "Pin hatalı." } } });
      render(
        <>
          <input aria-label="Not" />
          <StaffPinLock restaurantId="r1" onBack={() => {}} onUnlock={() => {}} />
        </>,
      );
      for (const d of "1234") key({ key: d, code: `Digit${d}` });
      expect(await screen.findByText("Pin hatalı.")).toBeTruthy();
      key({ key: "Escape", code: "Escape" });
      expect(screen.queryByText("Pin hatalı.")).toBeNull();
      fireEvent.keyDown(screen.getByLabelText("Not"), { key: "7", code: "Digit7" });
      expect(screen.getByLabelText("0 hane girildi")).toBeTruthy();
    });
  });

  it.each([
    { w: 1000, h: 2000, expected: (1000 * 0.92) / 360 },
    { w: 1920, h: 600, expected: (600 * 0.92) / 560 },
    { w: 600, h: 2000, expected: (600 * 0.8) / 360 },
  ])("keypad scale for $w×$h", ({ w, h, expected }) => {
    expect(keypadScale(w, h)).toBeCloseTo(expected);
  });
});
