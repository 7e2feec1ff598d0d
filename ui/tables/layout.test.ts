import { describe, expect, it } from "vitest";
import { nextTableName, normaliseZones, tableLabel, type Zone } from "./layout";

describe("normaliseZones", () => {
  it("drops malformed zones and tables and keeps only known fields", () => {
    expect(
      normaliseZones([
        { id: "z1", name: "Bahçe", color: "red", tables: [{ id: "t1", name: "1", active: false, x: 1 }, { id: "t2", name: "2" }, { id: 3, name: "3" }] },
        { id: "z2", name: "Salon" },
        { name: "İsimsiz", id: null, tables: [] },
        "zone",
      ]),
    ).toEqual([
      { id: "z1", name: "Bahçe", tables: [{ id: "t1", name: "1", active: false }, { id: "t2", name: "2", active: true }] },
    ]);
    expect(normaliseZones({ zones: [] })).toEqual([]);
  });
});

describe("tableLabel", () => {
  it.each([
    ["Bahçe", "Bahçe 3", "Bahçe 3"],
    ["Salon", "5", "Salon / 5"],
    ["", "5", "5"],
    ["İç Salon", "iç salon 2", "iç salon 2"],
    ["Teras", "Bahçe 1", "Teras / Bahçe 1"],
  ])("zone %j, table %j → %j", (zone, table, label) => {
    expect(tableLabel(zone, table)).toBe(label);
  });
});

describe("nextTableName", () => {
  const zone = (names: string[]): Zone => ({ id: "z", name: "Bahçe", tables: names.map((name, i) => ({ id: `t${i}`, name, active: true })) });

  it("bulk adding three tables to Bahçe 1 and Bahçe 3 gives 4, 5 and 6", () => {
    let current = zone(["Bahçe 1", "Bahçe 3"]);
    const added: string[] = [];
    for (let i = 0; i < 3; i += 1) {
      const name = nextTableName(current, [...current.tables.map((t) => t.name), ...added]);
      added.push(name);
      current = { ...current, tables: [...current.tables, { id: name, name, active: true }] };
    }
    expect(added).toEqual(["Bahçe 4", "Bahçe 5", "Bahçe 6"]);
  });

  it("compares taken names trimmed and in Turkish lower case", () => {
    expect(nextTableName(zone([]), ["  BAHÇE 1 "])).toBe("Bahçe 2");
  });
});
