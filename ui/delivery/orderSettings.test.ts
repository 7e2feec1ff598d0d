import { describe, expect, it } from "vitest";
import { normalizeOrderSettings, stepsOutOfOrder } from "./orderSettings";

describe("order settings as read", () => {
  it("gives every default for nothing stored", () => {
    expect(normalizeOrderSettings(undefined)).toEqual({
      sound: true,
      soundId: 1,
      volume: 1,
      defaultPayment: "Kapıda Nakit",
      autoStatus: { prepared: { enabled: false, minutes: 10 }, onTheWay: { enabled: false, minutes: 20 }, delivered: { enabled: false, minutes: 40 } },
    });
  });

  it.each([
    [{ soundId: 9 }, "soundId", 1],
    [{ soundId: 7 }, "soundId", 7],
    [{ soundId: 2.5 }, "soundId", 1],
    [{ volume: 0.05 }, "volume", 1],
    [{ volume: 0.1 }, "volume", 0.1],
    [{ sound: "false" }, "sound", true],
    [{ sound: false }, "sound", false],
    [{ defaultPayment: "Online" }, "defaultPayment", "Online"],
    [{ defaultPayment: "Cari Hesap" }, "defaultPayment", "Kapıda Nakit"],
  ])("%j reads %s as %j", (stored, field, value) => {
    expect(normalizeOrderSettings(stored)[field as "sound"]).toBe(value);
  });

  it.each([
    [{ enabled: true, minutes: 0 }, { enabled: true, minutes: 10 }],
    [{ enabled: true, minutes: 601 }, { enabled: true, minutes: 10 }],
    [{ enabled: "true", minutes: 600 }, { enabled: false, minutes: 600 }],
    ["x", { enabled: false, minutes: 10 }],
  ])("a prepared step stored as %j", (stored, read) => {
    expect(normalizeOrderSettings({ autoStatus: { prepared: stored } }).autoStatus.prepared).toEqual(read);
  });

  it.each([
    [[10, 20, 40], [true, true, true], false],
    [[20, 20, 40], [true, true, false], true],
    [[30, 20, 40], [true, false, true], false],
    [[50, 20, 40], [true, false, true], true],
  ])("minutes %j enabled %j out of order: %s", ([p, o, d], [pe, oe, de], warned) => {
    const auto = { prepared: { enabled: pe, minutes: p }, onTheWay: { enabled: oe, minutes: o }, delivered: { enabled: de, minutes: d } };
    expect(stepsOutOfOrder(auto)).toBe(warned);
  });
});
