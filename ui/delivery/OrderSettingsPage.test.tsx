import { fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { readOrderSettings } from "./orderSettings";
import { OrderSettingsPage } from "./OrderSettingsPage";

describe("Sipariş Ayarları", () => {
  it("saves every change at once, keeps minutes in 1…600 and warns about steps out of order", () => {
    render(<OrderSettingsPage restaurant={{ id: "r1" } as never} />);
    fireEvent.click(screen.getByRole("switch", { name: "Otomatik Hazırlandı" }));
    fireEvent.click(screen.getByRole("switch", { name: "Otomatik Yolda" }));
    const minutes = screen.getByLabelText("Otomatik Yolda dakika");
    fireEvent.change(minutes, { target: { value: "5" } });
    expect(readOrderSettings("r1").autoStatus.onTheWay).toEqual({ enabled: true, minutes: 5 });
    expect(screen.getByRole("alert").textContent).toMatch(/^Açık olan aşamaların süreleri artan sırada olmalı/);
    fireEvent.change(minutes, { target: { value: "9999" } });
    expect(readOrderSettings("r1").autoStatus.onTheWay.minutes).toBe(600);
    expect(screen.queryByRole("alert")).toBeNull();

    fireEvent.click(screen.getByRole("switch", { name: "Yeni sipariş sesi" }));
    expect(screen.getByText("Ses kapalı")).toBeTruthy();
    expect((screen.getByRole("button", { name: "Ses 3" }) as HTMLButtonElement).disabled).toBe(true);
    expect(readOrderSettings("r1").sound).toBe(false);
  });
});
