import { describe, expect, it } from "vitest";
import { encodeText } from "./cp857";
import { lineWidth } from "./printerRecords";
import { TicketBuilder } from "./ticketBuilder";
import { wrapText } from "./wrap";
import { paperDate, paperMoney } from "./paperText";

const text = (bytes: number[]) => String.fromCharCode(...bytes);

describe("word wrap", () => {
  it.each([
    ["iki kelime", 20, ["iki kelime"]],
    ["bir  iki   üç dört", 7, ["bir iki", "üç dört"]],
    ["abcdefghij kl", 4, ["abcd", "efgh", "ij", "kl"]],
    ["önce x abcdefgh", 4, ["önce", "x", "abcd", "efgh"]],
    ["satır\r\n\nikinci", 10, ["satır", "", "ikinci"]],
    ["", 10, [""]],
    ["   ", 10, [""]],
  ])("%j at %j columns", (input, width, lines) => {
    expect(wrapText(input, width)).toEqual(lines);
  });
});

describe("ticket builder", () => {
  it("has the column widths of both papers and font sizes", () => {
    expect([lineWidth(58, "small"), lineWidth(58, "normal"), lineWidth(58, "large")]).toEqual([42, 32, 32]);
    expect([lineWidth(80, "small"), lineWidth(80, "normal"), lineWidth(80, "large")]).toEqual([64, 48, 48]);
    expect(new TicketBuilder(48).rule().bytes).toEqual([...Array(48).fill(45), 10]);
  });

  it("right-aligns the amount on the first line of a wrapped pair", () => {
    const t = new TicketBuilder(20).pair("2 x Çok uzun bir ürün adı", "1.234,50 TL");
    const lines = text(t.bytes).split("\n");
    expect(lines).toEqual([text(encodeText("2 x Çok")) + " ".repeat(2) + "1.234,50 TL", "uzun bir", text(encodeText("ürün adı")), ""]);
    expect(lines[0]).toHaveLength(20);
  });

  it("keeps at least one space between a long left text and the right", () => {
    const t = new TicketBuilder(10).pair("Tarih", "14.03.2025 19:05");
    expect(text(t.bytes)).toBe("T 14.03.2025 19:05\na\nr\ni\nh\n");
  });

  it("indents paragraphs and stores QR data with its length", () => {
    expect(text(new TicketBuilder(10).paragraph("+ Acılı sos", 3).bytes)).toBe(`   + Ac${String.fromCharCode(141)}l${String.fromCharCode(141)}\n   sos\n`);
    const qr = new TicketBuilder(32).qr("https://x.test/ğ", 5).bytes;
    expect(qr.slice(0, 25)).toEqual([29, 40, 107, 4, 0, 49, 65, 50, 0, 29, 40, 107, 3, 0, 49, 67, 5, 29, 40, 107, 3, 0, 49, 69, 49]);
    expect(qr.slice(25, 32)).toEqual([29, 40, 107, 20, 0, 49, 80]);
    expect(qr.slice(-9)).toEqual([29, 40, 107, 3, 0, 49, 81, 48, 10]);
  });
});

describe("paper texts", () => {
  it.each([
    [1234.5, "1.234,50 TL"],
    [0, "0,00 TL"],
    [1234567.891, "1.234.567,89 TL"],
    [-5, "-5,00 TL"],
    [NaN, "0,00 TL"],
  ])("money %j → %j", (value, printed) => {
    expect(paperMoney(value)).toBe(printed);
  });

  it("prints dates in Istanbul time and '-' for unreadable ones", () => {
    expect(paperDate("2025-03-14T16:05:00Z")).toBe("14.03.2025 19:05");
    expect(paperDate("2024-12-31T21:00:00Z")).toBe("01.01.2025 00:00");
    expect(paperDate("0999-03-14T12:00:00Z")).toMatch(/^14\.03\.0999 \d\d:\d\d$/);
    expect(paperDate("0005-06-01T12:00:00Z")).toMatch(/^01\.06\.0005 \d\d:\d\d$/);
    expect(paperDate("dün")).toBe("-");
    expect(paperDate("dün", "—")).toBe("—");
  });
});
