import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { routeFetch } from "../testing/fakeFetch";
import { LOCKOUT_MS, readPinStore, rememberPin, verifyOffline, type PinStoreDeps } from "./offlinePins";
import { NO_OFFLINE_PIN_TEXT, verifyStaffPin } from "./verifyStaffPin";

const DAY = 24 * 60 * 60 * 1000;
const R = "r1";
const waiter = { name: "Ayşe Kaya", roleCode: "garson", roleName: "Garson" };
const owner = { name: "Mehmet Demir", roleCode: "owner", roleName: "Yönetici" };

let clock = 0;
const deps: PinStoreDeps = { now: () => clock, iterations: 10, crypto: globalThis.crypto };

beforeEach(() => {
  localStorage.clear();
  clock = Date.UTC(2026, 0, 10, 9, 0, 0);
});
afterEach(() => vi.unstubAllGlobals());

async function wrongTimes(n: number) {
  const results = [];
  for (let i = 0; i < n; i++) results.push(await verifyOffline(R, "0000", deps));
  return results;
}

describe("offline PIN store", () => {
  it("unlocks a remembered PIN the next day and keeps one entry per operator", async () => {
    await rememberPin(R, "1234", waiter, deps);
    clock += DAY;
    await rememberPin(R, "1234", waiter, deps);
    expect(readPinStore(R).entries).toHaveLength(1);
    clock += DAY;
    expect(await verifyOffline(R, "1234", deps)).toEqual({ kind: "ok", operator: waiter });
    expect(readPinStore(R).entries[0]?.hash).not.toContain("1234");
  });

  it.each([
    { label: "29 days old", age: 29 * DAY, expected: "ok" },
    { label: "30 days old", age: 30 * DAY, expected: "none" },
    { label: "other restaurant", age: 0, expected: "none", restaurant: "r2" },
    { label: "no crypto", age: 0, expected: "none", noCrypto: true },
  ])("entry $label → $expected", async ({ age, expected, restaurant, noCrypto }) => {
    await rememberPin(R, "1234", waiter, deps);
    clock += age;
    const d = noCrypto ? { ...deps, crypto: null } : deps;
    expect((await verifyOffline(restaurant ?? R, "1234", d)).kind).toBe(expected);
  });

  it("locks after the fifth wrong PIN, refuses the right one meanwhile, and counts afresh afterwards", async () => {
    await rememberPin(R, "1234", waiter, deps);
    const kinds = (await wrongTimes(5)).map((r) => r.kind);
    expect(kinds).toEqual(["wrong", "wrong", "wrong", "wrong", "locked"]);
    clock += 60_000;
    expect(await verifyOffline(R, "1234", deps)).toEqual({ kind: "locked", remainingMs: LOCKOUT_MS - 60_000 });
    clock += LOCKOUT_MS;
    // After the lock-out: the first wrong PIN counts as the first failure and clears the lock...
    expect((await wrongTimes(1))[0]?.kind).toBe("wrong");
    expect(readPinStore(R).guard).toEqual({ failures: 1, lockedUntil: 0 });
    // ...and the following ones keep counting, so guessing stays limited.
    expect((await wrongTimes(4)).map((r) => r.kind)).toEqual(["wrong", "wrong", "wrong", "locked"]);
  });

  it("a correct PIN resets the count", async () => {
    await rememberPin(R, "1234", waiter, deps);
    await wrongTimes(4);
    expect((await verifyOffline(R, "1234", deps)).kind).toBe("ok");
    expect(readPinStore(R).guard).toEqual({ failures: 0, lockedUntil: 0 });
    expect((await wrongTimes(4)).every((r) => r.kind === "wrong")).toBe(true);
  });

  it("a damaged guard reads as not locked, and the guard survives a restart (storage)", async () => {
    await rememberPin(R, "1234", waiter, deps);
    await wrongTimes(5);
    const raw = JSON.parse(localStorage.getItem("velmor-pos-offline-pins:r1") ?? "{}");
    expect(raw.guard.failures).toBe(5);
    localStorage.setItem("velmor-pos-offline-pins:r1", JSON.stringify({ ...raw, guard: "x", entries: [...raw.entries, { salt: 1 }] }));
    expect(readPinStore(R)).toMatchObject({ guard: { failures: 0, lockedUntil: 0 }, entries: [{ operator: waiter }] });
  });

  it("a PIN that moved to another person unlocks as the new holder only", async () => {
    await rememberPin(R, "1234", owner, deps);
    clock += 1000;
    await rememberPin(R, "1234", waiter, deps);
    expect(readPinStore(R).entries.map((e) => e.operator.name)).toEqual([waiter.name]);
    expect(await verifyOffline(R, "1234", deps)).toEqual({ kind: "ok", operator: waiter });
  });

  it("tries newest entries first when old ones share a PIN", async () => {
    // Written by an older version that kept both.
    await rememberPin(R, "1234", waiter, deps);
    const waiterEntry = readPinStore(R).entries[0];
    localStorage.clear();
    clock += 1000;
    await rememberPin(R, "1234", owner, deps);
    const ownerEntry = readPinStore(R).entries[0];
    localStorage.setItem("velmor-pos-offline-pins:r1", JSON.stringify({ entries: [{ ...ownerEntry, savedAt: clock - 5000 }, waiterEntry], guard: {} }));
    expect(await verifyOffline(R, "1234", deps)).toEqual({ kind: "ok", operator: waiter });
  });

  it("concurrent wrong checks each count", async () => {
    await rememberPin(R, "1234", waiter, deps);
    await Promise.all([verifyOffline(R, "0000", deps), verifyOffline(R, "1111", deps), verifyOffline(R, "2222", deps)]);
    expect(readPinStore(R).guard.failures).toBe(3);
  });

  it("concurrent remembering keeps both operators", async () => {
    await Promise.all([rememberPin(R, "1234", waiter, deps), rememberPin(R, "5678", owner, deps)]);
    expect(readPinStore(R).entries.map((e) => e.operator.name).sort()).toEqual([waiter.name, owner.name].sort());
  });
});

describe("verifyStaffPin", () => {
  it("remembers an online unlock and falls back to it without a connection", async () => {
    routeFetch({ "POST /auth/business/staff/unlock": { status: 200, body: waiter } });
    expect(await verifyStaffPin("1234", R, deps)).toEqual(waiter);
    await vi.waitFor(() => expect(readPinStore(R).entries).toHaveLength(1));
    routeFetch({ "POST /auth/business/staff/unlock": "fail" });
    expect(await verifyStaffPin("1234", R, deps)).toEqual(waiter);
    await expect(verifyStaffPin("9999", R, deps)).rejects.toThrow("Pin hatalı.");
  });

  it.each([
    { label: "gateway status offline, PIN unknown here", route: { status: 503 }, text: NO_OFFLINE_PIN_TEXT },
    { label: "server refusal", route: { status: 400, body: { message: "Pin hatalı." } }, text: "Pin hatalı." },
    { label: "session closed", route: { status: 401 }, text: "Oturum kapandı. Yeniden giriş yapın." },
  ])("$label", async ({ route, text }) => {
    routeFetch({ "POST /auth/business/staff/unlock": route, "POST /auth/business/refresh": { status: 401 } });
    await expect(verifyStaffPin("1234", R, deps)).rejects.toThrow(text);
  });

  it("reports the lock-out in whole minutes", async () => {
    await rememberPin(R, "1234", waiter, deps);
    routeFetch({ "POST /auth/business/staff/unlock": "fail" });
    for (let i = 0; i < 4; i++) await expect(verifyStaffPin("0000", R, deps)).rejects.toThrow("Pin hatalı.");
    await expect(verifyStaffPin("0000", R, deps)).rejects.toThrow("Çok fazla yanlış deneme. 5 dakika sonra tekrar deneyin.");
    clock += 61_000;
    await expect(verifyStaffPin("1234", R, deps)).rejects.toThrow("Çok fazla yanlış deneme. 4 dakika sonra tekrar deneyin.");
  });
});
