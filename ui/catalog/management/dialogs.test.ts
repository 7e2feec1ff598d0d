import { describe, expect, it } from "vitest";
import type { CategoryView, PortionView, RemovableView } from "./catalogWrites";
import { categoryDialogResult, duplicateGroups } from "./CategoryPage";
import { addOverride, portionDialogRefusal, removableRefusal, withPortion } from "./ProductOptionPages";

const cat = (id: string, name: string, order: number): CategoryView => ({ id, name, order, active: true, description: "" });
const portion = (id: string, isDefault: boolean, productId = "p"): PortionView => ({ id, productId, name: id, price: 10, isDefault, factor: 1, overrides: [] });

describe("category dialog", () => {
  const list = [cat("a", "Izgaralar", 1), cat("b", "Tatlılar", 2)];
  it.each([
    [null, "   ", "Kategori adını gir."],
    [null, " ızgaralar ", "Bu işletmede aynı isimli kategori var."],
    [list[1], "IZGARALAR", "Bu işletmede aynı isimli kategori var."],
  ])("refuses %j %j", (editing, name, message) => {
    expect(categoryDialogResult(list, editing, { name, description: "", active: true })).toEqual({ ok: false, message });
  });

  it("appends a new category at count + 1 with its name's blanks collapsed, and renames in place", () => {
    const added = categoryDialogResult(list, null, { name: "  Ara   Sıcak ", description: " ", active: false });
    expect(added.ok && added.list[2]).toMatchObject({ name: "Ara Sıcak", order: 3, active: false, description: "" });
    expect(added.ok && added.message).toBe("Kategori kaydedildi.");
    const renamed = categoryDialogResult(list, list[0], { name: "Izgaralar", description: "Kömürde", active: true });
    expect(renamed.ok && renamed.list[0]).toMatchObject({ id: "a", description: "Kömürde" });
    expect(renamed.ok && renamed.message).toBe("Kategori güncellendi.");
  });

  it("names the groups of stored categories that share a name", () => {
    expect(duplicateGroups([cat("a", "Izgara", 1), cat("b", "ızgara", 2), cat("c", "Tatlı", 3), cat("d", "TATLI", 4), cat("e", "Çorba", 5)])).toBe(
      "Izgara / ızgara, Tatlı / TATLI",
    );
  });
});

describe("portion and removable dialogs", () => {
  it.each([
    [{ name: "", price: 10, factor: 1 }, "Geçerli porsiyon adı, fiyatı ve tüketim katsayısı gir."],
    [{ name: "Büyük", price: -1, factor: 1 }, "Geçerli porsiyon adı, fiyatı ve tüketim katsayısı gir."],
    [{ name: "Büyük", price: Number.NaN, factor: 1 }, "Geçerli porsiyon adı, fiyatı ve tüketim katsayısı gir."],
    [{ name: "Büyük", price: 10, factor: 0 }, "Geçerli porsiyon adı, fiyatı ve tüketim katsayısı gir."],
    [{ name: "1,5 Porsiyon", price: 280, factor: 1.5 }, null],
  ])("portion %j", (draft, refusal) => {
    expect(portionDialogRefusal(draft)).toBe(refusal);
  });

  it("keeps one override per card and refuses a missing card or amount", () => {
    const first = addOverride([], "kiyma", "150", "g");
    expect(addOverride(first as never, "kiyma", "0,2", "kg")).toEqual([{ stockItemId: "kiyma", amount: 0.2, unit: "kg" }]);
    expect(addOverride([], "", "1", "g")).toBe("Özel miktar için malzeme ve miktar gir.");
    expect(addOverride([], "kiyma", "0", "g")).toBe("Özel miktar için malzeme ve miktar gir.");
  });

  it("marks the first portion default and moves the mark to a new default", () => {
    expect(withPortion([], portion("a", false)).map((p) => p.isDefault)).toEqual([true]);
    const two = withPortion([portion("a", true), portion("x", true, "other")], portion("b", true));
    expect(two.map((p) => [p.id, p.isDefault])).toEqual([["a", false], ["x", true], ["b", true]]);
  });

  it.each([
    ["", "Siparişte gösterilecek ismi yazın."],
    [" SOĞAN OLMASIN ", "Bu çıkarma tercihi zaten tanımlı."],
    ["Domates olmasın", null],
  ])("removable %j", (name, refusal) => {
    const list: RemovableView[] = [{ id: "r1", productId: "p", name: "Soğan olmasın", stockGroup: "", stockItemId: null, active: true }];
    expect(removableRefusal(list, { id: "new", productId: "p", name, stockGroup: "", stockItemId: null, active: true })).toBe(refusal);
  });
});
