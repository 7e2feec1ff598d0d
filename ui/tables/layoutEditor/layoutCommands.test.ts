import { describe, expect, it } from "vitest";
import type { Zone } from "../layout";
import type { TicketMap } from "../ticket";
import {
  addTables,
  addZone,
  deleteTable,
  deleteZone,
  parseBulkCount,
  renameTable,
  renameZone,
  setTableActive,
} from "./layoutCommands";

const t = (id: string, name: string, active = true) => ({ id, name, active });
const zones = (): Zone[] => [
  { id: "z1", name: "Bahçe", tables: [t("t1", "Bahçe 1"), t("t3", "Bahçe 3")] },
  { id: "z2", name: "Salon", tables: [t("t5", "5", false)] },
];
const line = { id: "l1", productId: "p1", name: "Çay", portionId: null, portionName: "", unitPrice: 20, qty: 2, removed: [], sideProductId: null, sideName: "" };
const tickets: TicketMap = { t1: { openedAt: null, lines: [line] } };

const names = (result: ReturnType<typeof addTables>, zoneId = "z1") =>
  result.ok ? result.zones.find((z) => z.id === zoneId)!.tables.map((x) => x.name) : result.message;

describe("layout commands", () => {
  it("bulk-adds after the first free number from count + 1, counting the batch as taken", () => {
    expect(names(addTables(zones(), "z1", 3))).toEqual(["Bahçe 1", "Bahçe 3", "Bahçe 4", "Bahçe 5", "Bahçe 6"]);
    const added = addTables(zones(), "z1", 1);
    expect(added.ok && added.zones[0].tables[2].active).toBe(true);
    expect(addTables(zones(), null, 1)).toEqual({ ok: false, message: "Önce soldan bir alan seçin." });
  });

  it.each([
    ["50", 50],
    ["1", 1],
    [" 7 ", 7],
    ["0", null],
    ["51", null],
    ["2.5", null],
    ["2,5", null],
    ["", null],
    ["-3", null],
    ["abc", null],
  ])("bulk count %j reads as %j", (text, count) => {
    expect(parseBulkCount(text)).toBe(count);
  });

  it("zone names: non-empty, unique after trimming and Turkish lower case; renaming may keep its own name", () => {
    expect(addZone(zones(), "   ")).toEqual({ ok: false, message: "Alan adı yazın." });
    expect(addZone(zones(), "  bahçe ")).toEqual({ ok: false, message: "Bu isimde bir alan zaten var." });
    expect(addZone(zones(), "SALON")).toEqual({ ok: false, message: "Bu isimde bir alan zaten var." });
    const added = addZone(zones(), " Teras ");
    expect(added.ok && added.zones.map((z) => z.name)).toEqual(["Bahçe", "Salon", "Teras"]);
    expect(added.ok && added.zones[2]).toMatchObject({ id: added.zoneId, tables: [] });
    expect(renameZone(zones(), "z1", "salon")).toEqual({ ok: false, message: "Bu isimde bir alan zaten var." });
    expect(renameZone(zones(), "z1", "")).toEqual({ ok: false, message: "Alan adı yazın." });
    const same = renameZone(zones(), "z1", "BAHÇE");
    expect(same.ok && same.zones[0].name).toBe("BAHÇE");
  });

  it("table names are unique within their zone only", () => {
    expect(renameTable(zones(), "z1", "t1", " ")).toEqual({ ok: false, message: "Masa adı yazın." });
    expect(renameTable(zones(), "z1", "t1", "bahçe 3")).toEqual({ ok: false, message: "Bu alanda aynı isimde bir masa var." });
    const moved = renameTable(zones(), "z1", "t1", "5");
    expect(moved.ok && moved.zones[0].tables[0]).toEqual(t("t1", "5"));
  });

  it("an occupied table can be switched on and renamed, but not switched off or deleted; its zone stays", () => {
    const off = zones();
    off[0].tables[0].active = false;
    const on = setTableActive(off, tickets, "z1", "t1", true);
    expect(on.ok && on.zones[0].tables[0].active).toBe(true);
    expect(setTableActive(zones(), tickets, "z1", "t1", false)).toEqual({ ok: false, message: "Açık adisyonu olan masa pasife alınamaz." });
    expect(renameTable(zones(), "z1", "t1", "Köşe").ok).toBe(true);
    expect(deleteTable(zones(), tickets, "z1", "t1")).toEqual({ ok: false, message: "Açık adisyonu olan masa silinemez." });
    expect(deleteZone(zones(), tickets, "z1")).toEqual({ ok: false, message: "Bahçe alanında açık adisyonlu masa var, silinemez." });
    const free = setTableActive(zones(), tickets, "z1", "t3", false);
    expect(free.ok && free.zones[0].tables[1].active).toBe(false);
    const gone = deleteZone(zones(), tickets, "z2");
    expect(gone.ok && gone.zones.map((z) => z.id)).toEqual(["z1"]);
    const table = deleteTable(zones(), tickets, "z1", "t3");
    expect(table.ok && table.zones[0].tables.map((x) => x.id)).toEqual(["t1"]);
  });
});
