import { fireEvent, render, screen, within } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { CustomerDialog } from "./CustomerDialog";
import type { CustomerEntry, CustomerState } from "./phoneOrder";

const ayse: CustomerEntry = { key: "tel:5321112233", phone: "0532 111 22 33", name: "Ayşe Yılmaz", addresses: [{ address: "Moda Cad. 5" }] };
const EMPTY: CustomerState = { form: { phone: "", name: "", address: "", note: "" }, matched: null, addresses: [], selected: null, addressEntry: true };

function open(onCancel = vi.fn()) {
  render(<CustomerDialog directory={[ayse]} initial={EMPTY} onCancel={onCancel} onConfirm={vi.fn()} />);
  return onCancel;
}

const field = (placeholder: string) => screen.getByPlaceholderText(placeholder) as HTMLInputElement | HTMLTextAreaElement;
const keyboard = () => within(screen.getByRole("group", { name: "Ekran klavyesi" }));
const press = (...keys: string[]) => keys.forEach((k) => fireEvent.click(keyboard().getByRole("button", { name: k })));
const escape = () => fireEvent.keyDown(window, { key: "Escape" });

describe("the customer dialog's on-screen keyboard", () => {
  it("opens and closes from its toggle and from its own close key", () => {
    open();
    expect(screen.getByText("Ekran klavyesini soldaki ikondan açabilir veya kapatabilirsiniz.")).toBeTruthy();
    expect(screen.queryByRole("group", { name: "Ekran klavyesi" })).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Ekran klavyesini aç" }));
    expect(screen.getByText("Ekran Klavyesi")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Ekran klavyesini kapat" }));
    expect(screen.queryByRole("group", { name: "Ekran klavyesi" })).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Ekran klavyesini aç" }));
    press("kapat");
    expect(screen.queryByRole("group", { name: "Ekran klavyesi" })).toBeNull();
  });

  it("types into the phone at first, as if typed there, so a known number recalls its customer", () => {
    open();
    fireEvent.click(screen.getByRole("button", { name: "Ekran klavyesini aç" }));
    press(..."05321112233");
    expect(field("05XX XXX XX XX").value).toBe("0532 111 22 33");
    expect(field("Müşteri adı soyadı").value).toBe("Ayşe Yılmaz");
    expect(screen.getByText("1 kayıtlı adres")).toBeTruthy();
  });

  it.each([
    ["Müşteri adı soyadı", ["m", "e", "h", "boşluk", "x", "sil"], "meh "],
    ["Örn. Zile basmadan arayın...", ["z", "i", "l", "e"], "zile"],
    ["Mahalle, cadde, sokak, bina, daire...", ["ş", "ı", "sil", "i"], "şi"],
  ])("types into the field last focused (%s)", (placeholder, keys, typed) => {
    open();
    fireEvent.click(screen.getByRole("button", { name: "Ekran klavyesini aç" }));
    fireEvent.focus(field(placeholder));
    press(...keys);
    expect(field(placeholder).value).toBe(typed);
    expect(field("05XX XXX XX XX").value).toBe("");
  });

  it("clears the name error when the name is typed from the keyboard", () => {
    open();
    fireEvent.click(screen.getByRole("button", { name: "Kaydet ve Devam Et" }));
    expect(screen.getByRole("alert").textContent).toBe("Ad soyad girin.");
    fireEvent.click(screen.getByRole("button", { name: "Ekran klavyesini aç" }));
    fireEvent.focus(field("Müşteri adı soyadı"));
    press("a");
    expect(screen.queryByRole("alert")).toBeNull();
  });
});

describe("Escape in the customer dialog", () => {
  it("closes the keyboard first, then the dialog", () => {
    const onCancel = open();
    fireEvent.click(screen.getByRole("button", { name: "Ekran klavyesini aç" }));
    escape();
    expect(screen.queryByRole("group", { name: "Ekran klavyesi" })).toBeNull();
    expect(onCancel).not.toHaveBeenCalled();
    escape();
    expect(onCancel).toHaveBeenCalledTimes(1);
  });
});
