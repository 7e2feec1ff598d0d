import { fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { OnlineMonitor } from "../online";
import type { BusinessSession } from "../session";
import { routeFetch, sampleRestaurant } from "../testing/fakeFetch";
import { BusinessChoiceScreen } from "./BusinessChoiceScreen";
import { LoginScreen } from "./LoginScreen";
import { PasswordResetScreen } from "./PasswordResetScreen";

afterEach(() => {
  vi.unstubAllGlobals();
  OnlineMonitor.setOnline(true);
});

describe("LoginScreen", () => {
  it("shows the wrong-credentials text and sends remember true", async () => {
    const calls = routeFetch({ "POST /auth/business/login": { status: 401, body: { message: "no such user" } } });
    render(<LoginScreen notice="Şifre güncellendi. Giriş yapın." onSession={() => {}} />);
    expect(screen.getByRole("alert").textContent).toBe("Şifre güncellendi. Giriş yapın.");
    fireEvent.change(screen.getByPlaceholderText("E-posta"), { target: { value: "sahip@lokanta.test" } });
    fireEvent.change(screen.getByPlaceholderText("Şifre"), { target: { value: "yanlis" } });
    fireEvent.click(screen.getByRole("button", { name: /Giriş Yap/ }));
    await waitFor(() => expect(screen.getByRole("alert").textContent).toBe("E-posta veya şifre hatalı."));
    expect(JSON.parse(String(calls[0].init.body))).toEqual({ email: "sahip@lokanta.test", password: "yanlis", remember: true });
  });

  it("the e-mail field is a text field that the on-screen keyboard can type into", () => {
    render(<LoginScreen notice={null} onSession={() => {}} />);
    const email = screen.getByPlaceholderText("E-posta") as HTMLInputElement;
    expect(email.type).toBe("text");
    expect(email.autocomplete).toBe("email");
    fireEvent.click(screen.getByRole("button", { name: "Ekran klavyesini aç" }));
    for (const key of ["a", "@", "b", "."]) fireEvent.click(screen.getByRole("button", { name: key }));
    expect(email.value).toBe("a@b.");
    const password = screen.getByPlaceholderText("Şifre") as HTMLInputElement;
    fireEvent.pointerDown(password);
    fireEvent.focus(password);
    fireEvent.click(screen.getByRole("button", { name: "ABC" }));
    fireEvent.click(screen.getByRole("button", { name: "İ" }));
    expect(password.value).toBe("İ");
    expect(email.value).toBe("a@b.");
    fireEvent.click(screen.getByRole("button", { name: "Ekran klavyesini kapat" }));
    expect(screen.queryByRole("group", { name: "Ekran klavyesi" })).toBeNull();
  });

  it("shows and hides the password", () => {
    render(<LoginScreen notice={null} onSession={() => {}} />);
    const password = screen.getByPlaceholderText("Şifre") as HTMLInputElement;
    expect(password.type).toBe("password");
    fireEvent.click(screen.getByRole("button", { name: "Şifreyi göster" }));
    expect(password.type).toBe("text");
    fireEvent.click(screen.getByRole("button", { name: "Şifreyi gizle" }));
    expect(password.type).toBe("password");
  });
});

describe("BusinessChoiceScreen", () => {
  const session = (restaurants: unknown[]): BusinessSession =>
    ({ restaurants, selection: null, entry: "choose", profileName: "" }) as BusinessSession;

  it("chooses a restaurant with one branch in one press", async () => {
    const calls = routeFetch({
      "POST /auth/business/context": { status: 200, body: { restaurants: [sampleRestaurant()], selection: { restaurantId: "r1", branchId: "b1" } } },
    });
    const onSession = vi.fn();
    render(<BusinessChoiceScreen session={session([sampleRestaurant()])} onSession={onSession} onLogout={() => {}} />);
    expect(screen.getByRole("button", { name: /Deniz Lokantası/ }).getAttribute("aria-pressed")).toBe("true");
    fireEvent.click(screen.getByRole("button", { name: /Deniz Lokantası/ }));
    await waitFor(() => expect(onSession).toHaveBeenCalledTimes(1));
    expect(JSON.parse(String(calls[0].init.body))).toEqual({ restaurantId: "r1", branchId: "b1" });
  });

  it("asks for a branch when there are several, and shows the server's refusal", async () => {
    const calls = routeFetch({ "POST /auth/business/context": { status: 403, body: { message: "Bu şubeye yetkiniz yok." } } });
    const branches = [
      { id: "b1", name: "Moda", role: "Yönetici" },
      { id: "b2", name: "Bostancı", role: "Yönetici" },
      { id: "b3", name: "Kozyatağı", role: "Yönetici" },
    ];
    render(
      <BusinessChoiceScreen
        session={session([sampleRestaurant({ branches }), sampleRestaurant({ id: "r2", name: "Köşe Kafe", branches: [] })])}
        onSession={() => {}}
        onLogout={() => {}}
      />,
    );
    fireEvent.click(screen.getByRole("button", { name: /Deniz Lokantası/ }));
    expect(calls).toHaveLength(0);
    fireEvent.click(screen.getByRole("button", { name: /Bostancı/ }));
    await waitFor(() => expect(screen.getByRole("alert").textContent).toBe("Bu şubeye yetkiniz yok."));
    expect(JSON.parse(String(calls[0].init.body))).toEqual({ restaurantId: "r1", branchId: "b2" });
  });
});

describe("PasswordResetScreen", () => {
  const fill = (a: string, b: string) => {
    fireEvent.change(screen.getByPlaceholderText("Şifre"), { target: { value: a } });
    fireEvent.change(screen.getByPlaceholderText("Şifre tekrar"), { target: { value: b } });
    fireEvent.click(screen.getByRole("button", { name: "Şifreyi güncelle" }));
  };

  it("refuses different entries without sending anything", () => {
    const calls = routeFetch({});
    render(<PasswordResetScreen accessToken="a.b.c" onDone={() => {}} />);
    fill("yeni-sifre-1", "yeni-sifre-2");
    expect(screen.getByRole("alert").textContent).toBe("Şifreler aynı değil.");
    expect(calls).toHaveLength(0);
  });

  it("sends the token as bearer and returns the notice", async () => {
    const calls = routeFetch({ "POST /auth/business/password": { status: 204 } });
    const onDone = vi.fn();
    render(<PasswordResetScreen accessToken="a.b.c" onDone={onDone} />);
    fill("yeni-sifre-1", "yeni-sifre-1");
    await waitFor(() => expect(onDone).toHaveBeenCalledWith("Şifre güncellendi. Giriş yapın."));
    expect((calls[0].init.headers as Record<string, string>).authorization).toBe("Bearer a.b.c");
  });

  it("falls back to its own text when the server's mentions the token", async () => {
    routeFetch({ "POST /auth/business/password": { status: 400, body: { message: "token expired" } } });
    render(<PasswordResetScreen accessToken="a.b.c" onDone={() => {}} />);
    fill("yeni-sifre-1", "yeni-sifre-1");
    await waitFor(() => expect(screen.getByRole("alert").textContent).toBe("İşlem tamamlanamadı."));
  });
});
