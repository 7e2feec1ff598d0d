import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { OnlineMonitor } from "./online";
import { fetchSession, hasPendingLogout, loginWithPassword, logout, readCachedSession } from "./session";
import { DEVICE_KEYS } from "./storage";

const DAY = 24 * 60 * 60 * 1000;
const NOW = Date.UTC(2026, 4, 10, 12, 0, 0);

const restaurant = { id: "r1", name: "Lokanta", code: "12345", role: "Yönetici", roleCode: "owner", branches: [], city: "", district: "" };
const selected = { restaurants: [restaurant], selection: { restaurantId: "r1", branchId: null }, profileName: "Ayşe" };

function storeCache(value: unknown) {
  localStorage.setItem(DEVICE_KEYS.sessionCache, typeof value === "string" ? value : JSON.stringify(value));
}

type Reply = { status: number; body?: unknown } | "fail";
function fakeFetch(...replies: Reply[]) {
  const calls: string[] = [];
  vi.stubGlobal(
    "fetch",
    vi.fn(async (url: string, init: RequestInit = {}) => {
      calls.push(`${init.method ?? "GET"} ${new URL(url).pathname}`);
      const reply = replies.shift();
      if (!reply) throw new Error("no reply left");
      if (reply === "fail") throw new TypeError("Failed to fetch");
      return new Response(reply.body === undefined ? "" : JSON.stringify(reply.body), { status: reply.status });
    }),
  );
  return calls;
}

beforeEach(() => OnlineMonitor.setOnline(true));
afterEach(() => {
  vi.unstubAllGlobals();
  OnlineMonitor.setOnline(true);
});

describe("readCachedSession", () => {
  it.each([
    ["saved 6 days 23 hours ago", NOW - 6 * DAY - 23 * 3600 * 1000, true],
    ["saved exactly 7 days ago", NOW - 7 * DAY, true],
    ["saved 7 days and 1 minute ago", NOW - 7 * DAY - 60 * 1000, false],
    ["saved 4 minutes in the future", NOW + 4 * 60 * 1000, true],
    ["saved 10 minutes in the future", NOW + 10 * 60 * 1000, false],
  ])("%s", (_name, savedAt, usable) => {
    storeCache({ savedAt, session: selected });
    expect(readCachedSession(NOW) !== null).toBe(usable);
  });

  it.each([
    ["no selection", { savedAt: NOW, session: { ...selected, selection: null } }],
    ["selected restaurant not listed", { savedAt: NOW, session: { ...selected, selection: { restaurantId: "r9", branchId: null } } }],
    ["savedAt not a number", { savedAt: "yesterday", session: selected }],
    ["savedAt not finite", '{"savedAt":1e999,"session":{}}'],
    ["no restaurants list", { savedAt: NOW, session: { selection: selected.selection } }],
    ["not JSON", "{oops"],
  ])("rejects a cache with %s", (_name, value) => {
    storeCache(value);
    expect(readCachedSession(NOW)).toBeNull();
  });

  it("returns nothing when nothing is stored", () => {
    expect(readCachedSession(NOW)).toBeNull();
  });
});

describe("fetchSession", () => {
  it("writes the cache on success", async () => {
    fakeFetch({ status: 200, body: selected });
    const session = await fetchSession();
    expect(session?.profileName).toBe("Ayşe");
    expect(readCachedSession(Date.now())?.selection?.restaurantId).toBe("r1");
  });

  it("refreshes on 401 and drops the cache when the refresh is refused", async () => {
    storeCache({ savedAt: Date.now(), session: selected });
    const calls = fakeFetch({ status: 401 }, { status: 401 });
    expect(await fetchSession()).toBeNull();
    expect(calls).toEqual(["GET /auth/business/session", "POST /auth/business/refresh"]);
    expect(localStorage.getItem(DEVICE_KEYS.sessionCache)).toBeNull();
  });

  it("treats a gateway status of the refresh as an unreachable server and keeps the cache", async () => {
    storeCache({ savedAt: Date.now(), session: selected });
    fakeFetch({ status: 401 }, { status: 502 });
    await expect(fetchSession()).rejects.toThrow("Sunucuya ulaşılamıyor.");
    expect(localStorage.getItem(DEVICE_KEYS.sessionCache)).not.toBeNull();
  });

  it("fails with the server's text for other statuses", async () => {
    fakeFetch({ status: 500, body: { message: "Veritabanı meşgul." } });
    await expect(fetchSession()).rejects.toThrow("Veritabanı meşgul.");
  });
});

describe("logout without a connection", () => {
  it("is remembered and sent before the next session is accepted", async () => {
    storeCache({ savedAt: Date.now(), session: selected });
    fakeFetch("fail");
    await logout();
    expect(localStorage.getItem(DEVICE_KEYS.sessionCache)).toBeNull();
    expect(hasPendingLogout()).toBe(true);

    // Still offline at the next check: no session is accepted.
    fakeFetch("fail");
    await expect(fetchSession()).rejects.toThrow("Sunucuya ulaşılamadı.");
    expect(hasPendingLogout()).toBe(true);

    // The server is back: the logout goes first, so the old login cannot return.
    const calls = fakeFetch({ status: 200 }, { status: 401 }, { status: 401 });
    expect(await fetchSession()).toBeNull();
    expect(calls).toEqual(["POST /auth/business/logout", "GET /auth/business/session", "POST /auth/business/refresh"]);
    expect(hasPendingLogout()).toBe(false);
  });

  it("a logout the server answered leaves nothing pending", async () => {
    fakeFetch({ status: 200 });
    await logout();
    expect(hasPendingLogout()).toBe(false);
  });
});

describe("loginWithPassword", () => {
  it("says the credentials are wrong on 401 whatever the server wrote", async () => {
    fakeFetch({ status: 401, body: { message: "Hesap yok" } });
    await expect(loginWithPassword("a@b.c", "x", true)).rejects.toThrow("E-posta veya şifre hatalı.");
  });

  it("does not refresh on 401 and caches the session on success", async () => {
    const calls = fakeFetch({ status: 200, body: { ...selected, selection: null, entry: "choose" } });
    const session = await loginWithPassword("a@b.c", "x", true);
    expect(session.entry).toBe("choose");
    expect(calls).toEqual(["POST /auth/business/login"]);
    expect(localStorage.getItem(DEVICE_KEYS.sessionCache)).toContain('"savedAt"');
  });
});
