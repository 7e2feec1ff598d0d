import { afterEach, describe, expect, it, vi } from "vitest";
import { browserName, getDeviceId, getDeviceName, platformDefaultName, setDeviceName } from "./device";
import { DEVICE_KEYS, RESTAURANT_KEYS, readCache, readJson, restaurantKey, scopeKey, SCOPE_KEYS, writeCache, writeJson } from "./storage";
import { normaliseTheme, isNight } from "./theme";

afterEach(() => vi.unstubAllGlobals());

/** A store that refuses every write, as a full or disabled local storage does. */
function refuseWrites(name: string) {
  const real = localStorage;
  vi.stubGlobal("localStorage", {
    getItem: (key: string) => real.getItem(key),
    removeItem: (key: string) => real.removeItem(key),
    setItem: () => {
      throw new DOMException("refused", name);
    },
  });
}

describe("store tolerance", () => {
  it("reads missing or damaged values as nothing and ignores a full store", () => {
    expect(readJson("velmor-pos-nothing")).toBeUndefined();
    localStorage.setItem("velmor-pos-bad", "{not json");
    expect(readJson("velmor-pos-bad")).toBeUndefined();
    refuseWrites("QuotaExceededError");
    expect(writeJson("velmor-pos-x", { a: 1 })).toBe(false);
    expect(() => writeCache("stock:r1", [1])).not.toThrow();
  });

  it("keeps cache answers under their sub-key", () => {
    writeCache("stock:r1", { items: [1] });
    expect(localStorage.getItem("velmor-pos-cache:stock:r1")).toBe('{"items":[1]}');
    expect(readCache("stock:r1")).toEqual({ items: [1] });
  });

  it("builds restaurant and scope keys; a missing restaurant stands as local", () => {
    expect(restaurantKey(RESTAURANT_KEYS.printers, null)).toBe("velmor-pos-printers:local");
    expect(restaurantKey(RESTAURANT_KEYS.printers, "r1")).toBe("velmor-pos-printers:r1");
    expect(scopeKey(SCOPE_KEYS.outbox, { restaurantId: "r1", branchId: null })).toBe("velmor-pos-outbox:r1:");
    expect(scopeKey(SCOPE_KEYS.outbox, { restaurantId: "r1", branchId: "b2" })).toBe("velmor-pos-outbox:r1:b2");
  });
});

describe("device identity", () => {
  it("creates a well-formed id once and keeps it", () => {
    const id = getDeviceId();
    expect(id).toMatch(/^[A-Za-z0-9_-]{8,80}$/);
    expect(getDeviceId()).toBe(id);
    expect(localStorage.getItem(DEVICE_KEYS.deviceId)).toBe(id);
  });

  it.each(["abc1234", "has space-123", "x".repeat(81)])("replaces the stored id %j", (stored) => {
    localStorage.setItem(DEVICE_KEYS.deviceId, stored);
    expect(getDeviceId()).not.toBe(stored);
  });

  it("with the store unusable keeps one random id for this page instead of a shared fixed one", () => {
    refuseWrites("SecurityError");
    const id = getDeviceId();
    expect(id).not.toBe("device-session-fallback");
    expect(id).toMatch(/^[A-Za-z0-9_-]{8,80}$/);
    expect(getDeviceId()).toBe(id);
    expect(localStorage.getItem(DEVICE_KEYS.deviceId)).toBeNull();
  });

  it("stores a trimmed name cut to 60 characters and shows Bilgisayar without one", () => {
    expect(getDeviceName()).toBe("Bilgisayar");
    setDeviceName(`  ${"K".repeat(70)}  `);
    expect(localStorage.getItem(DEVICE_KEYS.deviceName)).toBe("K".repeat(60));
  });

  it.each([
    ["Mozilla/5.0 Chrome/120.0 Safari/537.36 Edg/120.0", "Edge"],
    ["Mozilla/5.0 Chrome/120.0 Safari/537.36 OPR/100", "Opera"],
    ["Mozilla/5.0 Gecko/20100101 Firefox/121.0", "Firefox"],
    ["Mozilla/5.0 Chrome/120.0 Safari/537.36", "Chrome"],
    ["Mozilla/5.0 Version/17.0 Safari/605.1.15", "Safari"],
    ["curl/8", "Tarayıcı"],
  ])("browser name of %s is %s", (ua, name) => {
    expect(browserName(ua)).toBe(name);
  });

  it("names a browser device Web POS and a desktop without host name Windows POS", async () => {
    expect(await platformDefaultName()).toMatch(/^Web POS · /);
    const hostName = vi.fn(async () => '"  "');
    window.__VELMOR_DESKTOP__ = { version: "0.1.0" };
    window.__VELMOR_HOST__ = { invoke: hostName, listen: () => 1, unlisten: () => {}, setTitle: () => {}, setFullscreen: () => {} };
    try {
      vi.resetModules();
      const desktop = await import("./device");
      expect(await desktop.platformDefaultName()).toBe("Windows POS");
      expect(await desktop.registrationName()).toBe("Windows POS");
      expect(desktop.platformKind()).toBe("desktop");
      expect(hostName).toHaveBeenCalledWith("device_hostname", "{}");
    } finally {
      delete window.__VELMOR_DESKTOP__;
      delete window.__VELMOR_HOST__;
    }
  });
});

describe("theme settings", () => {
  it.each([
    [undefined, { mode: "day", auto: false, dayStart: "07:00", nightStart: "19:00" }],
    ["night", { mode: "day", auto: false, dayStart: "07:00", nightStart: "19:00" }],
    [{ mode: "night", auto: true, dayStart: "25:00", nightStart: "7:5" }, { mode: "night", auto: true, dayStart: "07:00", nightStart: "19:00" }],
    [{ auto: true, dayStart: "08:00", nightStart: "08:00" }, { mode: "day", auto: false, dayStart: "08:00", nightStart: "08:00" }],
    [{ auto: "true" }, { mode: "day", auto: false, dayStart: "07:00", nightStart: "19:00" }],
  ])("normalises %j", (stored, expected) => {
    expect(normaliseTheme(stored)).toEqual(expected);
  });

  const at = (h: number, m = 0) => new Date(2026, 0, 1, h, m);
  it.each([
    [{ dayStart: "07:00", nightStart: "19:00" }, at(7), false],
    [{ dayStart: "07:00", nightStart: "19:00" }, at(18, 59), false],
    [{ dayStart: "07:00", nightStart: "19:00" }, at(19), true],
    [{ dayStart: "07:00", nightStart: "19:00" }, at(3), true],
    [{ dayStart: "22:00", nightStart: "06:00" }, at(23), false],
    [{ dayStart: "22:00", nightStart: "06:00" }, at(5, 59), false],
    [{ dayStart: "22:00", nightStart: "06:00" }, at(12), true],
  ])("automatic %j at %s is night: %s", (times, now, night) => {
    expect(isNight({ mode: "day", auto: true, ...times }, now)).toBe(night);
  });

  it("without auto follows the mode", () => {
    expect(isNight({ mode: "night", auto: false, dayStart: "07:00", nightStart: "19:00" }, at(12))).toBe(true);
  });
});
