import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { routeFetch } from "../core/testing/fakeFetch";
import { getDeviceId } from "../core/device";
import { readPrinterSettings } from "./printerSettings";
import { PrinterSettingsPage } from "./PrinterSettingsPage";
import { tableSheet } from "./testSheets";

const KEY = "velmor-pos-printers:r1";
const restaurant = { id: "r1", name: "Deniz Lokantası" };

const devices = (me: string, name = "Kasa") => ({
  devices: [
    { deviceId: me, name, online: true, printers: [{ id: "p1", name: "Fiş", role: "receipt" }] },
    { deviceId: "d2", name: "Mutfak PC", online: false, printers: [{ id: "k1", name: "Ocak", role: "kitchen" }] },
  ],
});

describe("Yazıcı Ayarları", () => {
  it("adds a network printer only with a plain address and lists it with its line", async () => {
    routeFetch({});
    render(<PrinterSettingsPage restaurant={restaurant} />);
    expect(screen.getByText("Henüz yazıcı tanımlanmadı")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Yazıcı Ekle" }));
    const dialog = screen.getByRole("dialog", { name: "Yazıcı ekle" });
    fireEvent.click(within(dialog).getByRole("button", { name: "Kaydet" }));
    expect(within(dialog).getByRole("alert").textContent).toBe("Yazıcı adı yazın.");
    fireEvent.change(within(dialog).getByLabelText("Yazıcı adı"), { target: { value: "  Kasa  " } });
    fireEvent.change(within(dialog).getByLabelText("Bağlantı türü"), { target: { value: "network" } });
    fireEvent.change(within(dialog).getByLabelText("IP adresi"), { target: { value: "192.168.1.50:9100" } });
    fireEvent.click(within(dialog).getByRole("button", { name: "Kaydet" }));
    expect(within(dialog).getByRole("alert").textContent).toBe("Geçerli bir IP adresi veya ağ adı girin.");
    fireEvent.change(within(dialog).getByLabelText("IP adresi"), { target: { value: "192.168.1.50" } });
    fireEvent.change(within(dialog).getByLabelText("Port"), { target: { value: "" } });
    fireEvent.click(within(dialog).getByRole("button", { name: "Kaydet" }));
    expect(within(dialog).getByRole("alert").textContent).toBe("Port 1 ile 65535 arasında olmalı.");
    fireEvent.change(within(dialog).getByLabelText("Port"), { target: { value: "9a1b00" } });
    fireEvent.click(within(dialog).getByRole("button", { name: "Artır" }));
    fireEvent.click(within(dialog).getByRole("button", { name: "Kaydet" }));
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(screen.getByText("Fiş yazıcısı · Ağ (IP) · 192.168.1.50:9100 · 2 kopya")).toBeTruthy();
    expect(readPrinterSettings("r1").printers[0]).toMatchObject({ name: "Kasa", address: "192.168.1.50", port: 9100, copies: 2 });
    fireEvent.click(screen.getByRole("switch", { name: "Kasa aktif" }));
    expect(readPrinterSettings("r1").printers[0].enabled).toBe(false);
    fireEvent.click(screen.getByRole("button", { name: "Sil" }));
    fireEvent.click(within(screen.getByRole("dialog", { name: "Yazıcıyı sil" })).getByRole("button", { name: "Sil" }));
    expect(readPrinterSettings("r1").printers).toEqual([]);
  });

  it("says where the Windows printer list comes from outside the desktop program and lets a USB printer go without address", async () => {
    routeFetch({});
    render(<PrinterSettingsPage restaurant={restaurant} />);
    fireEvent.click(screen.getByRole("button", { name: "Yazıcı Ekle" }));
    const dialog = screen.getByRole("dialog", { name: "Yazıcı ekle" });
    expect(await within(dialog).findByText("Kayıtlı yazıcı listesi yalnızca masaüstü uygulamasında alınabilir; adı elle yazın.")).toBeTruthy();
    fireEvent.change(within(dialog).getByLabelText("Yazıcı adı"), { target: { value: "Kasa" } });
    fireEvent.click(within(dialog).getByRole("button", { name: "Kaydet" }));
    expect(within(dialog).getByRole("alert").textContent).toBe("Windows yazıcı adını yazın.");
    fireEvent.click(within(dialog).getByRole("button", { name: "Test yazdır" }));
    expect(within(dialog).getByRole("alert").textContent).toBe("Önce yazıcıyı seçin.");
    fireEvent.change(within(dialog).getByLabelText("Bağlantı türü"), { target: { value: "usb" } });
    fireEvent.click(within(dialog).getByRole("button", { name: "Kaydet" }));
    expect(readPrinterSettings("r1").printers[0]).toMatchObject({ connection: "usb", address: "" });
  });

  it("fills the printer name from the Windows list only while it is blank", async () => {
    const host = { invoke: async () => JSON.stringify(["EPSON TM-T20", "Microsoft Print to PDF"]), listen: () => 1, unlisten() {}, setTitle() {}, setFullscreen() {} };
    Object.assign(window, { __VELMOR_DESKTOP__: { version: "0.1.0" }, __VELMOR_HOST__: host });
    try {
      routeFetch({});
      render(<PrinterSettingsPage restaurant={restaurant} />);
      fireEvent.click(screen.getByRole("button", { name: "Yazıcı Ekle" }));
      const dialog = screen.getByRole("dialog", { name: "Yazıcı ekle" });
      const choice = await within(dialog).findByLabelText("Kayıtlı Windows yazıcısı");
      fireEvent.change(choice, { target: { value: "EPSON TM-T20" } });
      expect((within(dialog).getByLabelText("Yazıcı adı") as HTMLInputElement).value).toBe("EPSON TM-T20");
      fireEvent.change(within(dialog).getByLabelText("Yazıcı adı"), { target: { value: "Kasa" } });
      fireEvent.change(choice, { target: { value: "Microsoft Print to PDF" } });
      expect((within(dialog).getByLabelText("Yazıcı adı") as HTMLInputElement).value).toBe("Kasa");
    } finally {
      delete (window as { __VELMOR_DESKTOP__?: unknown }).__VELMOR_DESKTOP__;
      delete (window as { __VELMOR_HOST__?: unknown }).__VELMOR_HOST__;
    }
  });

  it("resets the layout with its logo and keeps a damaged stored record usable", () => {
    localStorage.setItem(KEY, JSON.stringify({ printers: [{ name: "no id" }, { id: "p", name: "Mutfak", port: 0, copies: 9, connection: "serial", role: "kitchen" }], layout: { logo: "data:image/png;base64,AA", paperWidth: 58 } }));
    routeFetch({});
    render(<PrinterSettingsPage restaurant={restaurant} />);
    expect(screen.getByText("1 tanımlı")).toBeTruthy();
    expect(screen.getByText("Mutfak yazıcısı · Windows Yazıcısı")).toBeTruthy();
    expect(screen.getByRole("switch", { name: "Logoyu fişte göster" })).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Varsayılana döndür" }));
    expect(readPrinterSettings("r1").layout).toMatchObject({ logo: null, paperWidth: 80 });
    expect(screen.getByRole("button", { name: "Logo yükle" })).toBeTruthy();
    expect(screen.queryByRole("switch", { name: "Logoyu fişte göster" })).toBeNull();
  });

  it("ticks routing pairs, marks a vanished pair for removal, and lists jobs with preview and retry", async () => {
    const me = getDeviceId();
    let retried = 0;
    const calls = routeFetch({
      "GET /auth/business/print/devices": { status: 200, body: devices(me) },
      "GET /auth/business/print/routing": { status: 200, body: { revision: 3, routing: { bill: [{ deviceId: "gone", printerId: "x" }] } } },
      "PUT /auth/business/print/routing": (init) => ({ status: 200, body: { revision: 4, routing: JSON.parse(String(init.body)).routing } }),
      "GET /auth/business/print/jobs": {
        status: 200,
        body: {
          jobs: [
            { id: "j1", event: "tableOrder", kind: "kitchen", deviceId: "d2", printerId: "k1", status: "failed", title: "Masa 3 · yeni sipariş", attempts: 2, error: "Yazıcıya ulaşılamadı: 10.0.0.9:9100", createdAt: "2025-03-14T16:05:00Z" },
            { id: "j2", event: "package", kind: "receipt", deviceId: "zz", printerId: "p9", status: "done", attempts: 1, createdAt: "2025-03-14T16:07:00Z" },
          ],
        },
      },
      "GET /auth/business/print/jobs/j1": { status: 200, body: { id: "j1", kind: "kitchen", payload: { siparis: tableSheet() } } },
      "GET /auth/business/print/jobs/j2": { status: 200, body: { id: "j2", payload: { order: {} } } },
      "POST /auth/business/print/jobs/j1/retry": () => (retried++, { status: 200, body: {} }),
    });
    render(<PrinterSettingsPage restaurant={restaurant} />);
    const bill = await screen.findByRole("group", { name: "Adisyon" });
    expect(within(bill).getByRole("button", { name: "Bilinmeyen yazıcı (kaldır)" })).toBeTruthy();
    expect(within(screen.getByRole("group", { name: "Paket servis" })).getByText("Seçili yazıcı yok, fiş basılmaz.")).toBeTruthy();
    const pair = await within(screen.getByRole("group", { name: "Masa siparişi" })).findByRole("switch", { name: "Mutfak PC · Ocak" });
    fireEvent.click(pair);
    await waitFor(() => expect(pair.getAttribute("aria-checked")).toBe("true"));
    const put = calls.find((c) => c.route === "PUT /auth/business/print/routing")!;
    expect(JSON.parse(String(put.init.body))).toEqual({
      revision: 3,
      routing: { tableOrder: [{ deviceId: "d2", printerId: "k1" }], bill: [{ deviceId: "gone", printerId: "x" }], package: [] },
    });

    const jobs = screen.getByRole("region", { name: "Son Yazdırma İşleri" });
    const [first, second] = within(jobs).getAllByRole("listitem");
    expect(within(first).getByText("Başarısız")).toBeTruthy();
    expect(within(first).getByText("Masa 3 · yeni sipariş · Masa siparişi")).toBeTruthy();
    expect(within(first).getByText("Mutfak PC · Ocak · 19:05 · 2. deneme · Yazıcıya ulaşılamadı: 10.0.0.9:9100")).toBeTruthy();
    expect(within(second).getByText("Paket servis · Paket servis")).toBeTruthy();
    expect(within(second).getByText("Bilinmeyen yazıcı · 19:07")).toBeTruthy();
    expect(within(second).queryByRole("button", { name: "Tekrar dene" })).toBeNull();

    fireEvent.click(within(second).getByRole("button", { name: "Önizleme" }));
    expect((await screen.findByRole("alert")).textContent).toBe("Fiş içeriği okunamadı.");
    fireEvent.click(within(first).getByRole("button", { name: "Önizleme" }));
    expect(await screen.findByRole("dialog")).toBeTruthy();
    fireEvent.click(within(first).getByRole("button", { name: "Tekrar dene" }));
    await waitFor(() => expect(retried).toBe(1));
  });

  it("takes over the name given on the server unless the name field is being edited", async () => {
    const me = getDeviceId();
    let serverName = "Kasa 1";
    routeFetch({ "GET /auth/business/print/devices": () => ({ status: 200, body: devices(me, serverName) }), [`PATCH /auth/business/devices/${me}/name`]: { status: 200 } });
    render(<PrinterSettingsPage restaurant={restaurant} />);
    const field = screen.getByLabelText("Bilgisayar adı") as HTMLInputElement;
    await waitFor(() => expect(field.value).toBe("Kasa 1"));
    expect(screen.getByText(`Cihaz kimliği: ${me.slice(0, 8)}`)).toBeTruthy();
    fireEvent.focus(field);
    serverName = "Kasa 2";
    fireEvent.click(screen.getByRole("button", { name: "Yenile" }));
    await act(async () => {});
    expect(field.value).toBe("Kasa 1");
  });
});
