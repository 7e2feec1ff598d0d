import { describe, expect, it } from "vitest";
import { routeFetch } from "../core/testing/fakeFetch";
import { ServerUnreachableError } from "../core/api";
import { jobSheetFromPayload, listPrintJobs, reportPrintJobResult, submitPrintJob } from "./printJobs";
import { tableSheet } from "./testSheets";
import { platformPayload } from "../delivery/fixtures";

describe("jobSheetFromPayload", () => {
  it("reads a ready sheet and a delivery order, taking the invoice link only when it is a plain http(s) link", () => {
    const sheet = tableSheet();
    expect(jobSheetFromPayload({ title: "x", siparis: sheet })?.siparisNo).toBe("Bahçe / Masa 3");
    expect(jobSheetFromPayload({ siparis: sheet, invoiceUrl: "https://e.test/f/1" })?.faturaUrl).toBe("https://e.test/f/1");
    for (const bad of ["ftp://e.test/f", "https://", "https://a b", `https://${"a".repeat(501)}`, 42]) {
      expect(jobSheetFromPayload({ siparis: sheet, invoiceUrl: bad })?.faturaUrl).toBeUndefined();
    }
    const fromOrder = jobSheetFromPayload({ order: platformPayload(), invoiceUrl: "http://e.test/x" });
    expect(fromOrder?.siparisNo).toBe("TY-5501");
    expect(fromOrder?.siparisTuru).toBe("Paket Servis");
    expect(fromOrder?.faturaUrl).toBe("http://e.test/x");
  });

  it.each([
    ["not an object", "text"],
    ["a list", [tableSheet()]],
    ["an order that does not normalise", { order: { foo: 1 }, siparis: tableSheet() }],
    ["a sheet without products", { siparis: { siparisNo: "1" } }],
    ["a sheet without a number", { siparis: { urunler: [] } }],
    ["nothing to print", { title: "Masa 1" }],
  ])("gives nothing for %s", (_name, payload) => {
    expect(jobSheetFromPayload(payload)).toBeNull();
  });
});

describe("print queue calls", () => {
  it("maps submission answers to the gateway and refusal failures", async () => {
    const payload = { title: "Masa 1 · yeni sipariş", siparis: tableSheet() };
    const calls = routeFetch({ "POST /auth/business/print/jobs": { status: 200, body: { targets: 2 } } });
    await expect(submitPrintJob("tableOrder", "k-1", payload)).resolves.toEqual({ targets: 2 });
    expect(JSON.parse(String(calls[0].init.body))).toEqual({ event: "tableOrder", eventKey: "k-1", payload });
    routeFetch({ "POST /auth/business/print/jobs": { status: 503 } });
    await expect(submitPrintJob("bill", "k-2", payload)).rejects.toBeInstanceOf(ServerUnreachableError);
    routeFetch({ "POST /auth/business/print/jobs": { status: 400, body: { message: "Geçersiz." } } });
    await expect(submitPrintJob("bill", "k-3", payload)).rejects.toThrow("Yazdırma isteği gönderilemedi.");
  });

  it("sends the error text of a result only when one is given, and names ids safely in paths", async () => {
    const calls = routeFetch({}, { status: 200, body: {} });
    await reportPrintJobResult("a/b", true);
    await reportPrintJobResult("j1", false, "Yazdırılamadı.");
    expect(calls.map((c) => c.route)).toEqual(["POST /auth/business/print/jobs/a%2Fb/result", "POST /auth/business/print/jobs/j1/result"]);
    expect(JSON.parse(String(calls[0].init.body))).toEqual({ ok: true });
    expect(JSON.parse(String(calls[1].init.body))).toEqual({ ok: false, error: "Yazdırılamadı." });
  });

  it("lists jobs in the order received, dropping entries without an id, and fails with the list text", async () => {
    routeFetch({ "GET /auth/business/print/jobs": { status: 200, body: { jobs: [{ id: "2", status: "done" }, { title: "x" }, { id: 1 }] } } });
    expect((await listPrintJobs()).map((j) => j.id)).toEqual(["2", "1"]);
    routeFetch({ "GET /auth/business/print/jobs": { status: 500 } });
    await expect(listPrintJobs()).rejects.toThrow("İş listesi alınamadı.");
    routeFetch({ "GET /auth/business/print/jobs": "fail" });
    await expect(listPrintJobs()).rejects.toThrow("İş listesi alınamadı.");
  });
});
