import { cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { routeFetch } from "../../core/testing/fakeFetch";
import type { SettingsSectionProps } from "../settingsSections";
import { editorError, initials } from "./checks";
import { UsersPage } from "./UsersPage";

const owner = { userId: "u1", name: "Mehmet Demir", email: "m@x.tr", roleCode: "owner", roleName: "Yönetici", hasPin: true };
const waiter = { userId: "u2", name: "ayşe kaya", email: "", roleCode: "garson", roleName: "Garson", hasPin: false };
const list = { canManage: true, me: owner, users: [owner, waiter] };
const props = {} as SettingsSectionProps;

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

const field = (dialog: HTMLElement, label: string) => within(dialog).getByLabelText(label) as HTMLInputElement;

describe("Kullanıcı Yönetimi", () => {
  it("lists users with counters, initials and marks; a non-manager sees only the note", async () => {
    routeFetch({ "GET /auth/business/staff": { status: 200, body: list } });
    render(<UsersPage {...props} />);
    expect(await screen.findByText("Toplam Kullanıcı")).toBeTruthy();
    expect(screen.getByText("AK")).toBeTruthy();
    expect(screen.getByText("E-posta yok")).toBeTruthy();
    expect(screen.getByRole("button", { name: "Pini Değiştir" })).toBeTruthy();
    cleanup();
    routeFetch({ "GET /auth/business/staff": { status: 200, body: { canManage: false, me: waiter, users: [] } } });
    render(<UsersPage {...props} />);
    expect(await screen.findByText(/yönetici hesabındadır/)).toBeTruthy();
    expect(screen.queryByRole("button", { name: "+ Kullanıcı Ekle" })).toBeNull();
  });

  it("adds a user after the checks and the manager PIN, then reloads", async () => {
    const calls = routeFetch({
      "GET /auth/business/staff": { status: 200, body: list },
      "POST /auth/business/staff/pin-check": (init) => ({ status: 200, body: { taken: JSON.parse(String(init.body)).pin === "1111" } }),
      "POST /auth/business/staff": { status: 201, body: { ok: true } },
    });
    render(<UsersPage {...props} />);
    fireEvent.click(await screen.findByRole("button", { name: "+ Kullanıcı Ekle" }));
    const editor = screen.getByRole("dialog", { name: "Kullanıcı ekle" });
    fireEvent.click(within(editor).getByRole("button", { name: "Ekle" }));
    expect(within(editor).getByText("Ad soyad yazın.")).toBeTruthy();
    fireEvent.change(field(editor, "Ad soyad"), { target: { value: "Can Er" } });
    fireEvent.change(field(editor, "E-posta"), { target: { value: "can@x.tr" } });
    fireEvent.change(field(editor, "Şifre"), { target: { value: "uzun-sifre" } });
    fireEvent.change(field(editor, "Pin"), { target: { value: "1a11-1" } });
    expect(field(editor, "Pin").value).toBe("1111");
    // The background check reports a taken PIN at once; changing it clears the text.
    expect(await within(editor).findByText("Bu pin başka bir kullanıcıda kayıtlı. Farklı bir pin belirleyin.")).toBeTruthy();
    fireEvent.change(field(editor, "Pin"), { target: { value: "2468" } });
    expect(within(editor).queryByText(/başka bir kullanıcıda/)).toBeNull();
    fireEvent.click(within(editor).getByRole("button", { name: "Ekle" }));
    const confirm = await screen.findByRole("dialog", { name: "Yönetici pini" });
    fireEvent.click(within(confirm).getByRole("button", { name: "Onayla" }));
    expect(within(confirm).getByText("Yönetici pini 4 haneli olmalı.")).toBeTruthy();
    fireEvent.change(field(confirm, "Yönetici pini"), { target: { value: "9999" } });
    fireEvent.click(within(confirm).getByRole("button", { name: "Onayla" }));
    expect(await screen.findByText("Kullanıcı eklendi. Bu e-posta ve şifre ile işletme paneline girebilir.")).toBeTruthy();
    expect(screen.queryByRole("dialog")).toBeNull();
    const created = calls.find((c) => c.route === "POST /auth/business/staff");
    expect(JSON.parse(String(created?.init.body))).toEqual({
      name: "Can Er", email: "can@x.tr", password: "uzun-sifre", roleCode: "garson", pin: "2468", managerPin: "9999",
    });
    expect(calls.filter((c) => c.route === "GET /auth/business/staff")).toHaveLength(2);
  });

  it("editing the owner never sends a role; a refusal shows its text; Escape closes the confirmation first", async () => {
    const calls = routeFetch({
      "GET /auth/business/staff": { status: 200, body: list },
      "PATCH /auth/business/staff/u1": { status: 403, body: { message: "Yönetici pini hatalı." } },
    });
    render(<UsersPage {...props} />);
    fireEvent.click(await screen.findByRole("button", { name: "Mehmet Demir düzenle" }));
    const editor = screen.getByRole("dialog", { name: "Kullanıcıyı düzenle" });
    expect(within(editor).queryByRole("combobox")).toBeNull();
    fireEvent.click(within(editor).getByRole("button", { name: "Kaydet" }));
    const confirm = await screen.findByRole("dialog", { name: "Yönetici pini" });
    fireEvent.change(field(confirm, "Yönetici pini"), { target: { value: "1234" } });
    fireEvent.click(within(confirm).getByRole("button", { name: "Onayla" }));
    expect(await within(confirm).findByText("Yönetici pini hatalı.")).toBeTruthy();
    expect(JSON.parse(String(calls.find((c) => c.route === "PATCH /auth/business/staff/u1")?.init.body))).toEqual({
      name: "Mehmet Demir", email: "m@x.tr", managerPin: "1234",
    });
    fireEvent.keyDown(window, { key: "Escape" });
    expect(screen.queryByRole("dialog", { name: "Yönetici pini" })).toBeNull();
    expect(screen.getByRole("dialog", { name: "Kullanıcıyı düzenle" })).toBeTruthy();
    fireEvent.keyDown(window, { key: "Escape" });
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it.each([
    { input: { name: " A ", password: "", pin: "", adding: false }, error: "Ad soyad yazın." },
    { input: { name: "Can Er", password: "kisa", pin: "1234", adding: true }, error: "Şifre en az 8 karakter olmalı." },
    { input: { name: "Can Er", password: "kisa", pin: "", adding: false }, error: "Şifre en az 8 karakter olmalı." },
    { input: { name: "Can Er", password: "uzun-sifre", pin: "", adding: true }, error: "Pin 4 haneli sayı olmalı." },
    { input: { name: "Can Er", password: "", pin: "12", adding: false }, error: "Pin 4 haneli sayı olmalı." },
    { input: { name: "Can Er", password: "", pin: "", adding: false }, error: null },
  ])("editor check $error", ({ input, error }) => {
    expect(editorError(input)).toBe(error);
  });

  it.each([
    ["ilker ışık öz", "İI"],
    ["", "?"],
    ["  zeynep  ", "Z"],
  ])("initials of %j", (name, expected) => expect(initials(name)).toBe(expected));
});
