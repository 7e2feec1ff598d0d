import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  apiJson,
  apiRequest,
  apiResult,
  isNetworkFailure,
  NetworkFailure,
  rawRequest,
  serverErrorText,
  ServerUnreachableError,
  type ApiAnswer,
} from "./api";
import { OnlineMonitor } from "./online";

type Reply = { status: number; body?: unknown } | "fail";

/** Replies in order; records the path and method of every call. */
function fakeFetch(...replies: Reply[]) {
  const calls: Array<{ path: string; method: string; init: RequestInit }> = [];
  const fn = vi.fn(async (url: string, init: RequestInit = {}) => {
    calls.push({ path: new URL(url).pathname, method: init.method ?? "GET", init });
    const reply = replies.shift();
    if (!reply) throw new Error("no reply left");
    if (reply === "fail") throw new TypeError("Failed to fetch");
    const text = reply.body === undefined ? "" : typeof reply.body === "string" ? reply.body : JSON.stringify(reply.body);
    return new Response(text, { status: reply.status });
  });
  vi.stubGlobal("fetch", fn);
  return calls;
}

function answer(status: number, body?: unknown): ApiAnswer {
  return {
    status,
    ok: status >= 200 && status < 300,
    headers: new Headers(),
    text: body === undefined ? "" : typeof body === "string" ? body : JSON.stringify(body),
  };
}

beforeEach(() => OnlineMonitor.setOnline(true));
afterEach(() => {
  vi.unstubAllGlobals();
  vi.useRealTimers();
  OnlineMonitor.setOnline(true);
});

describe("rawRequest", () => {
  it("sends credentials and the two headers on every request, caller headers last", async () => {
    const calls = fakeFetch({ status: 200, body: {} });
    await rawRequest("/auth/business/password", { method: "POST", headers: { authorization: "Bearer a.b.c" } });
    const { init } = calls[0];
    expect(init.credentials).toBe("include");
    expect(init.headers).toEqual({ "content-type": "application/json", "x-velmor-pos": "1", authorization: "Bearer a.b.c" });
  });

  it.each([
    [500, true],
    [404, true],
    [503, false],
    [502, false],
    [504, false],
  ])("an answer with status %i sets online to %s", async (status, online) => {
    OnlineMonitor.setOnline(!online);
    fakeFetch({ status });
    await rawRequest("/x");
    expect(OnlineMonitor.isOnline()).toBe(online);
  });

  it("a transport failure sets offline and is a network failure", async () => {
    fakeFetch("fail");
    const error = await rawRequest("/x").catch((e: unknown) => e);
    expect(error).toBeInstanceOf(NetworkFailure);
    expect(isNetworkFailure(error)).toBe(true);
    expect(OnlineMonitor.isOnline()).toBe(false);
  });

  it("a request the caller aborts leaves the online flag alone", async () => {
    vi.stubGlobal(
      "fetch",
      vi.fn(
        (_url: string, init: RequestInit) =>
          new Promise((_resolve, reject) => {
            init.signal!.addEventListener("abort", () => reject(new DOMException("aborted", "AbortError")));
          }),
      ),
    );
    const controller = new AbortController();
    const pending = rawRequest("/x", { signal: controller.signal }).catch((e: unknown) => e);
    controller.abort();
    const error = await pending;
    expect(isNetworkFailure(error)).toBe(true);
    expect(OnlineMonitor.isOnline()).toBe(true);
  });

  it("its own time-out counts as a network failure and sets offline", async () => {
    vi.useFakeTimers();
    vi.stubGlobal(
      "fetch",
      vi.fn(
        (_url: string, init: RequestInit) =>
          new Promise((_resolve, reject) => {
            init.signal!.addEventListener("abort", () => reject(new DOMException("aborted", "AbortError")));
          }),
      ),
    );
    const pending = rawRequest("/x", { timeoutMs: 1000 }).catch((e: unknown) => e);
    await vi.advanceTimersByTimeAsync(1000);
    const error = await pending;
    expect(error).toBeInstanceOf(NetworkFailure);
    expect((error as NetworkFailure).kind).toBe("timeout");
    expect(OnlineMonitor.isOnline()).toBe(false);
  });

  it("while offline, an unrelated successful call sets online before any probe", async () => {
    OnlineMonitor.setOnline(false);
    fakeFetch({ status: 200, body: [] });
    await rawRequest("/auth/business/catalog");
    expect(OnlineMonitor.isOnline()).toBe(true);
  });
});

describe("apiRequest refresh rule", () => {
  it("refreshes once on 401 and repeats the request", async () => {
    const calls = fakeFetch({ status: 401 }, { status: 204 }, { status: 200, body: { ok: 1 } });
    const result = await apiRequest("/auth/business/tables");
    expect(result.status).toBe(200);
    expect(calls.map((c) => `${c.method} ${c.path}`)).toEqual([
      "GET /auth/business/tables",
      "POST /auth/business/refresh",
      "GET /auth/business/tables",
    ]);
  });

  it("returns the first 401 when the refresh fails", async () => {
    const calls = fakeFetch({ status: 401, body: { message: "first" } }, { status: 403, body: { message: "refresh" } });
    const result = await apiRequest("/auth/business/tables");
    expect(result.status).toBe(401);
    expect(result.text).toContain("first");
    expect(calls).toHaveLength(2);
  });

  it("never refreshes a 401 of the refresh call itself", async () => {
    const calls = fakeFetch({ status: 401 });
    const result = await apiRequest("/auth/business/refresh", { method: "POST" });
    expect(result.status).toBe(401);
    expect(calls).toHaveLength(1);
  });

  it("parallel 401s each make their own refresh", async () => {
    const calls = fakeFetch({ status: 401 }, { status: 401 }, { status: 204 }, { status: 204 }, { status: 200 }, { status: 200 });
    await Promise.all([apiRequest("/a"), apiRequest("/b")]);
    expect(calls.filter((c) => c.path === "/auth/business/refresh")).toHaveLength(2);
  });
});

describe("serverErrorText", () => {
  const long = (n: number) => "ş".repeat(n);
  it.each([
    ["plain message", answer(400, { message: "Masa bulunamadı." }), "Masa bulunamadı."],
    ["200 characters are shown", answer(400, { message: long(200) }), long(200)],
    ["201 characters are replaced", answer(400, { message: long(201) }), "İşlem tamamlanamadı."],
    ["the word token in any case", answer(400, { message: "Bad ToKeN here" }), "İşlem tamamlanamadı."],
    ["bearer on 401", answer(401, { message: "bearer missing" }), "E-posta veya şifre hatalı."],
    ["password on 503", answer(503, { message: "password store down" }), "İşletme girişi yapılandırılmamış."],
    ["empty message", answer(409, { message: "" }), "İşlem tamamlanamadı."],
    ["body not JSON", answer(500, "<html>"), "İşlem tamamlanamadı."],
    ["message not a string", answer(401, { message: 12 }), "E-posta veya şifre hatalı."],
  ])("%s", (_name, input, expected) => {
    expect(serverErrorText(input)).toBe(expected);
  });
});

describe("feature call styles", () => {
  it("throwing style maps gateway, 401 and other failures", async () => {
    fakeFetch({ status: 503 });
    await expect(apiJson("/a")).rejects.toBeInstanceOf(ServerUnreachableError);
    fakeFetch({ status: 401 }, { status: 401 });
    await expect(apiJson("/a")).rejects.toThrow("Oturum kapandı. Yeniden giriş yapın.");
    fakeFetch({ status: 409, body: { message: "Masa başka bir cihazda değişti." } });
    await expect(apiJson("/a")).rejects.toThrow("Masa başka bir cihazda değişti.");
    fakeFetch({ status: 200, body: { items: [1] } });
    await expect(apiJson("/a")).resolves.toEqual({ items: [1] });
  });

  it("result style filters the server message like serverErrorText and uses the fallback", async () => {
    fakeFetch({ status: 400, body: { message: "invalid token abc" } });
    expect(await apiResult("/a", {}, "Kaydedilemedi.")).toEqual({ ok: false, message: "Kaydedilemedi.", status: 400 });
    fakeFetch({ status: 400, body: { message: "Ad gerekli." } });
    expect(await apiResult("/a", {}, "Kaydedilemedi.")).toEqual({ ok: false, message: "Ad gerekli.", status: 400 });
    fakeFetch("fail");
    expect(await apiResult("/a", {}, "Kaydedilemedi.")).toEqual({ ok: false, message: "Sunucuya ulaşılamadı.", status: 0 });
    fakeFetch({ status: 200, body: { id: "7" } });
    expect(await apiResult("/a", {}, "Kaydedilemedi.")).toEqual({ ok: true, id: "7" });
  });
});
