import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { getZones, resetTableStores, setTickets, setZones, tablePendingCount } from "../tableSync";
import { LayoutEditorPage } from "./LayoutEditorPage";

const R = "r1";
const line = { id: "l1", productId: "p1", name: "Çay", portionId: null, portionName: "", unitPrice: 20, qty: 1, removed: [], sideProductId: null, sideName: "" };

afterEach(() => resetTableStores());

function seed() {
  setZones(R, [
    { id: "z1", name: "Bahçe", tables: [{ id: "t1", name: "Bahçe 1", active: true }, { id: "t2", name: "Bahçe 2", active: false }] },
    { id: "z2", name: "Salon", tables: [] },
  ]);
  setTickets(R, { t1: { openedAt: null, lines: [line] } });
}

const page = () => render(<LayoutEditorPage restaurant={{ id: R }} />);
const dialog = (name: string) => screen.getByRole("dialog", { name });
const click = (name: string | RegExp, within_: HTMLElement = document.body) => fireEvent.click(within(within_).getByRole("button", { name }));

describe("Masa Yönetimi", () => {
  it("starts empty with the hints; the first zone created is selected and written to the store", () => {
    page();
    expect(screen.getByText("0 alan · 0 masa")).toBeTruthy();
    expect(screen.getByText('Henüz alan yok. "+ Alan Oluştur" ile başlayın.')).toBeTruthy();
    expect(screen.getByText("Soldan bir alan seçin.")).toBeTruthy();
    click("+ Masa Ekle");
    expect(screen.getByRole("alert").textContent).toBe("Önce soldan bir alan seçin.");
    click("Toplu Masa Ekle");
    expect(screen.getByRole("alert").textContent).toBe("Önce soldan bir alan seçin.");
    click("+ Alan Oluştur");
    const create = dialog("Alan oluştur");
    const input = within(create).getByLabelText("Alan adı") as HTMLInputElement;
    expect(input.placeholder).toBe("Örneğin Bahçe");
    click("Oluştur", create);
    expect(within(create).getByText("Alan adı yazın.")).toBeTruthy();
    fireEvent.change(input, { target: { value: "Teras" } });
    expect(within(create).queryByText("Alan adı yazın.")).toBeNull();
    click("Oluştur", create);
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(screen.getByRole("heading", { name: "Teras masaları" })).toBeTruthy();
    expect(screen.getByText('Bu alanda henüz masa yok. "+ Masa Ekle" veya "Toplu Masa Ekle" ile ekleyin.')).toBeTruthy();
    click("+ Masa Ekle");
    expect(getZones(R)[0].tables.map((t) => t.name)).toEqual(["Teras 1"]);
    expect(screen.getByText("1 alan · 1 masa")).toBeTruthy();
    expect(tablePendingCount(R).count).toBe(1);
  });

  it("shows counts and states, and refuses what an open ticket forbids in the red bar", () => {
    seed();
    page();
    expect(screen.getByText("2 alan · 2 masa")).toBeTruthy();
    expect(screen.getByText("2 masa · 1 aktif")).toBeTruthy();
    expect(screen.getByText("0 masa")).toBeTruthy();
    expect(screen.getByText("Adisyon açık")).toBeTruthy();
    expect(screen.getByText("Kapalı")).toBeTruthy();
    const before = JSON.stringify(getZones(R));
    fireEvent.click(screen.getByRole("switch", { name: "Bahçe 1 aktif" }));
    expect(screen.getByRole("alert").textContent).toBe("Açık adisyonu olan masa pasife alınamaz.");
    click("Bahçe 1 masasını sil");
    expect(screen.getByRole("alert").textContent).toBe("Açık adisyonu olan masa silinemez.");
    click("Bahçe alanını sil");
    expect(screen.getByRole("alert").textContent).toBe("Bahçe alanında açık adisyonlu masa var, silinemez.");
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(JSON.stringify(getZones(R))).toBe(before);
    fireEvent.click(screen.getByRole("switch", { name: "Bahçe 2 aktif" }));
    expect(screen.queryByRole("alert")).toBeNull();
    expect(getZones(R)[0].tables[1].active).toBe(true);
  });

  it("bulk adds through its dialog, refusing counts outside 1–50", () => {
    seed();
    page();
    click("Toplu Masa Ekle");
    const bulk = dialog("Toplu masa ekle");
    expect(within(bulk).getByText('Bahçe alanına eklenecek. Adlar "Bahçe 1, Bahçe 2…" biçiminde sıradan verilir.')).toBeTruthy();
    const count = within(bulk).getByLabelText("Kaç masa eklensin?") as HTMLInputElement;
    expect(count.value).toBe("5");
    fireEvent.change(count, { target: { value: "51" } });
    click("Ekle", bulk);
    expect(within(bulk).getByText("1 ile 50 arasında bir sayı girin.")).toBeTruthy();
    fireEvent.change(count, { target: { value: "3" } });
    click("Ekle", bulk);
    expect(getZones(R)[0].tables.map((t) => t.name)).toEqual(["Bahçe 1", "Bahçe 2", "Bahçe 3", "Bahçe 4", "Bahçe 5"]);
  });

  it("bulk dialog of a zone deleted meanwhile says so inside the dialog", () => {
    seed();
    page();
    click(/^Salon 0 masa$/);
    click("Toplu Masa Ekle");
    act(() => setZones(R, getZones(R).filter((z) => z.id !== "z2")));
    click("Ekle", dialog("Toplu masa ekle"));
    expect(within(dialog("Toplu masa ekle")).getByText("Önce bir alan seçin.")).toBeTruthy();
  });

  it("renames with the uniqueness rules and confirms deletions; Vazgeç, Escape and outside clicks close", () => {
    seed();
    page();
    click("Salon alanının adını değiştir");
    let rename = dialog("Alan adı");
    fireEvent.change(within(rename).getByLabelText("Alan adı"), { target: { value: " bahçe " } });
    click("Kaydet", rename);
    expect(within(rename).getByText("Bu isimde bir alan zaten var.")).toBeTruthy();
    fireEvent.keyDown(window, { key: "Escape" });
    expect(screen.queryByRole("dialog")).toBeNull();

    click("Bahçe 2 masasının adını değiştir");
    rename = dialog("Masa adı");
    fireEvent.change(within(rename).getByLabelText("Masa adı"), { target: { value: "BAHÇE 1" } });
    click("Kaydet", rename);
    expect(within(rename).getByText("Bu alanda aynı isimde bir masa var.")).toBeTruthy();
    fireEvent.change(within(rename).getByLabelText("Masa adı"), { target: { value: "Köşe" } });
    click("Kaydet", rename);
    expect(getZones(R)[0].tables[1].name).toBe("Köşe");

    click("Köşe masasını sil");
    const confirmTable = dialog("Masayı sil");
    expect(within(confirmTable).getByText("Köşe masası silinsin mi?")).toBeTruthy();
    click("Vazgeç", confirmTable);
    expect(getZones(R)[0].tables).toHaveLength(2);
    click("Köşe masasını sil");
    click("Sil", dialog("Masayı sil"));
    expect(getZones(R)[0].tables.map((t) => t.name)).toEqual(["Bahçe 1"]);

    click("Salon alanını sil");
    expect(within(dialog("Alanı sil")).getByText("Salon alanı silinsin mi?")).toBeTruthy();
    fireEvent.mouseDown(document.querySelector(".vp-dialog-backdrop")!);
    expect(screen.queryByRole("dialog")).toBeNull();
    act(() => setTickets(R, {}));
    click("Bahçe alanını sil");
    expect(within(dialog("Alanı sil")).getByText("Bahçe alanı ve içindeki 1 masa silinsin mi?")).toBeTruthy();
    click("Sil", dialog("Alanı sil"));
    // The selected zone went away: the first remaining one is selected.
    expect(getZones(R).map((z) => z.name)).toEqual(["Salon"]);
    expect(screen.getByRole("heading", { name: "Salon masaları" })).toBeTruthy();
  });
});
