import { describe, expect, it } from "vitest";
import { amountToMinor, minorToAmountText, normaliseAmountText } from "./money";

describe("amountToMinor", () => {
  it.each([
    ["250", 25000],
    ["12,5", 1250],
    [" 1 250,50 ", 125050],
    ["1.234,50", 123450],
    ["₺1.234.567,8", 123456780],
    ["12.50", 1250],
    ["0", 0],
    ["12,", null],
    ["12.345", null],
    ["12,345", null],
    ["1.23,4", null],
    ["1,234.50", null],
    ["-5", null],
    ["1.2.3", null],
    ["", null],
    ["21474836.47", 2147483647],
    ["21474836.48", null],
    [12.5, 1250],
  ] as Array<[string | number, number | null]>)("%j → %j", (input, minor) => {
    expect(amountToMinor(input)).toBe(minor);
  });
});

describe("amount texts", () => {
  it.each([
    [0, "0.00"],
    [5, "0.05"],
    [123450, "1234.50"],
  ])("%j kuruş → %j", (minor, text) => {
    expect(minorToAmountText(minor)).toBe(text);
  });

  it("sends what the reader read, and unreadable input as typed", () => {
    expect(normaliseAmountText(" 1.234,5 ")).toBe("1234.50");
    expect(normaliseAmountText(" abc ")).toBe("abc");
  });
});
