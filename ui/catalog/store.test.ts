import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { normalizeCategories, type Category } from "./records";
import {
  applyCountStock,
  ensureCatalog,
  getCatalog,
  refreshCatalog,
  resetCatalogStoreForTests,
  saveCatalog,
  subscribeCatalog,
} from "./store";
import { startCatalogSync } from "./sync";
import { findProduct } from "./rules";

const R = "rest-1";
const PENDING = `velmor-pos-catalog:${R}`;
const LAST = `velmor-pos-catalog-last:${R}`;

/** A catalog server with the revision rule, reached through a stubbed fetch. */
class FakeServer {
  revision = 0;
  categories: unknown[] = [];
  offline = false;
  /** Status to answer the next PUT with instead of handling it. */
  putStatus: number | null = null;
  /** Store the next PUT, then fail the connection before the answer. */
  loseNextAnswer = false;
  puts: Array<{ revision: number; categories: unknown }> = [];
  gets = 0;

  fetch = async (url: string, init?: RequestInit) => {
    const path = new URL(url).pathname;
    if (this.offline) throw new TypeError("Failed to fetch");
    if (path === "/health") return answer(200, {});
    if (path !== "/auth/business/catalog") return answer(404, { message: "Bulunamadı." });
    if ((init?.method ?? "GET") === "GET") {
      this.gets += 1;
      return answer(200, { revision: this.revision, categories: this.categories });
    }
    const body = JSON.parse(String(init?.body)) as { revision: number; categories: unknown[] };
    this.puts.push(body);
    if (this.putStatus !== null) {
      const status = this.putStatus;
      this.putStatus = null;
      return answer(status, { message: "Geçersiz katalog." });
    }
    if (body.revision !== this.revision) {
      return answer(409, { revision: this.revision, categories: this.categories });
    }
    this.categories = body.categories;
    this.revision += 1;
    if (this.loseNextAnswer) {
      this.loseNextAnswer = false;
      throw new TypeError("Failed to fetch");
    }
    return answer(200, { revision: this.revision });
  };

  /** Another device saves a change. */
  edit(change: (categories: Category[]) => void): void {
    const next = normalizeCategories(this.categories);
    change(next);
    this.categories = next;
    this.revision += 1;
  }

  product(id: string) {
    return findProduct(normalizeCategories(this.categories), id);
  }
}

function answer(status: number, body: unknown) {
  const text = JSON.stringify(body);
  return { status, ok: status >= 200 && status < 300, headers: new Headers(), text: async () => text };
}

const menu = (extra: Record<string, unknown> = {}) =>
  normalizeCategories([
    {
      id: "icecek",
      name: "İçecekler",
      products: [
        { id: "kola", name: "Kola", price: 30, stock: 2, ...extra },
        { id: "ayran", name: "Ayran", price: 20 },
      ],
    },
  ]);

function withProduct(categories: Category[], id: string, change: Record<string, unknown>): Category[] {
  return normalizeCategories(
    JSON.parse(JSON.stringify(categories)).map((c: { products: Array<{ id: string }> }) => ({
      ...c,
      products: c.products.map((p) => (p.id === id ? { ...p, ...change } : p)),
    })),
  );
}

const settle = async (ms = 0) => {
  await vi.advanceTimersByTimeAsync(ms);
  for (let i = 0; i < 10; i++) await vi.advanceTimersByTimeAsync(0);
};

const stored = (key: string) => {
  const text = localStorage.getItem(key);
  return text === null ? null : (JSON.parse(text) as Record<string, unknown>);
};

let server: FakeServer;
let stops: Array<() => void>;

beforeEach(() => {
  vi.useFakeTimers();
  server = new FakeServer();
  vi.stubGlobal("fetch", vi.fn(server.fetch));
  stops = [];
  resetCatalogStoreForTests();
});

afterEach(() => {
  for (const stop of stops) stop();
  resetCatalogStoreForTests();
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

function start(restaurantId = R) {
  stops.push(startCatalogSync(restaurantId));
}

describe("loading", () => {
  it("takes the server's catalog and keeps it as the last copy", async () => {
    server.categories = menu();
    server.revision = 4;
    const seen = vi.fn();
    stops.push(subscribeCatalog(R, seen));
    start();
    await settle();
    expect(getCatalog(R)).toEqual(menu());
    expect(stored(LAST)).toEqual({ revision: 4, categories: menu() });
    expect(localStorage.getItem(PENDING)).toBeNull();
    expect(seen).toHaveBeenCalled();
  });

  it("reads the local copies without creating an entry, and works from them offline", async () => {
    localStorage.setItem(LAST, JSON.stringify({ revision: 2, categories: menu() }));
    expect(getCatalog(R)).toEqual(menu());
    expect(getCatalog(R)).toBe(getCatalog(R)); // one snapshot until the stored text changes
    localStorage.setItem(PENDING, "{not json");
    expect(getCatalog(R)).toEqual(menu());

    server.offline = true;
    start();
    await settle();
    expect(getCatalog(R)).toEqual(menu());
    expect(server.gets).toBe(0);
    server.offline = false;
    await settle(5000); // the one retry of a failed load
    expect(server.gets).toBe(1);
  });

  it("shares one load between concurrent ensure calls and refreshes on focus and every 15 s while visible", async () => {
    server.categories = menu();
    start();
    await Promise.all([ensureCatalog(R), ensureCatalog(R)]);
    await settle();
    expect(server.gets).toBe(1);
    await ensureCatalog(R);
    expect(server.gets).toBe(1);
    window.dispatchEvent(new Event("focus"));
    await settle();
    expect(server.gets).toBe(2);
    await settle(15_000);
    expect(server.gets).toBe(3);
  });

  it("sends up a catalog built before the device was ever synchronised (older plain-list form)", async () => {
    localStorage.setItem(PENDING, JSON.stringify(menu()));
    start();
    await settle();
    expect(server.revision).toBe(1);
    expect(server.categories).toEqual(menu());
    expect(localStorage.getItem(PENDING)).toBeNull();
  });

  it("drops an answer that arrives after the sync stopped (another restaurant was chosen)", async () => {
    server.categories = menu();
    const stop = startCatalogSync(R);
    stop();
    await settle();
    await refreshCatalog(R);
    expect(server.gets).toBe(0);
    expect(getCatalog(R)).toEqual([]);
  });
});

describe("saving", () => {
  it("coalesces a burst of edits into one request", async () => {
    server.categories = menu();
    start();
    await settle();
    for (const price of [31, 32, 33]) saveCatalog(R, withProduct(getCatalog(R), "kola", { price }));
    expect(stored(PENDING)).toMatchObject({ revision: 0, pending: true });
    await settle(349);
    expect(server.puts).toHaveLength(0);
    await settle(1);
    expect(server.puts).toHaveLength(1);
    expect(server.product("kola")?.price).toBe(33);
    expect(localStorage.getItem(PENDING)).toBeNull();
    expect(stored(LAST)).toMatchObject({ revision: 1 });
  });

  it("an edit made offline reaches the server after reconnecting", async () => {
    server.categories = menu();
    server.revision = 5;
    start();
    await settle();
    server.offline = true;
    expect(applyCountStock(R, [{ productId: "kola", delta: -1 }])).toBe("ok");
    await settle(350 + 4000 * 3);
    expect(server.product("kola")?.stock).toBe(2);
    expect(stored(PENDING)).toMatchObject({ revision: 5, pending: true });

    server.offline = false;
    await settle(4000);
    expect(server.product("kola")?.stock).toBe(1);
    expect(server.revision).toBe(6);
    expect(localStorage.getItem(PENDING)).toBeNull();
  });

  it("a pending edit survives a restart and is sent at the next start", async () => {
    server.categories = menu();
    server.revision = 5;
    localStorage.setItem(LAST, JSON.stringify({ revision: 5, categories: menu() }));
    localStorage.setItem(PENDING, JSON.stringify({ revision: 5, categories: withProduct(menu(), "kola", { stock: 1 }), pending: true }));
    start();
    await settle();
    expect(server.product("kola")?.stock).toBe(1);
    expect(server.revision).toBe(6);
  });

  it("a restarted device's offline sale is carried onto the newer server catalog, not dropped", async () => {
    // Offline at revision 5 the device sold one Kola; meanwhile the owner raised
    // the price on another device (revision 6).
    localStorage.setItem(LAST, JSON.stringify({ revision: 5, categories: menu() }));
    localStorage.setItem(PENDING, JSON.stringify({ revision: 5, categories: withProduct(menu(), "kola", { stock: 1 }), pending: true }));
    server.categories = withProduct(menu(), "kola", { price: 35 });
    server.revision = 6;
    start();
    await settle();
    expect(server.product("kola")).toMatchObject({ price: 35, stock: 1 });
    expect(server.revision).toBe(7);
  });

  it("edits made offline while the server moved on keep both sides' changes at the next load", async () => {
    server.categories = menu();
    server.revision = 5;
    start();
    await settle();
    server.offline = true;
    applyCountStock(R, [{ productId: "kola", delta: -1 }]);
    await settle(350);
    server.offline = false;
    server.edit((c) => (c[0].products[0].price = 35)); // revision 6 from another device
    await refreshCatalog(R);
    await settle();
    expect(server.product("kola")).toMatchObject({ price: 35, stock: 1 });
    expect(getCatalog(R)[0].products[0]).toMatchObject({ price: 35, stock: 1 });
  });
});

describe("conflicts", () => {
  it("two devices each sell one unit of stock 2: the count ends at 0", async () => {
    server.categories = menu();
    server.revision = 1;
    start();
    await settle();
    applyCountStock(R, [{ productId: "kola", delta: -1 }]);
    server.edit((c) => (c[0].products[0].stock = 1)); // the other device's sale lands first
    await settle(350);
    expect(server.puts.map((p) => p.revision)).toEqual([1, 2]); // 409, then rebased at the server's revision
    expect(server.product("kola")?.stock).toBe(0);
    expect(getCatalog(R)[0].products[0].stock).toBe(0);
  });

  it("keeps the owner's price and the picture worker's newer picture while sending this device's change", async () => {
    server.categories = menu({ imageRevision: 1000, imageUrl: "https://img.example.com/eski.webp" });
    server.revision = 1;
    start();
    await settle();
    saveCatalog(R, withProduct(getCatalog(R), "ayran", { price: 22 }));
    server.edit((c) => {
      Object.assign(c[0].products[0], { price: 35, imageRevision: 2000, imageUrl: "https://img.example.com/yeni.webp" });
    });
    await settle(350);
    expect(server.product("kola")).toMatchObject({ price: 35, imageRevision: 2000, imageUrl: "https://img.example.com/yeni.webp" });
    expect(server.product("ayran")?.price).toBe(22);
  });

  it("does not count a sale twice when the answer to a stored save was lost", async () => {
    server.categories = menu();
    server.revision = 1;
    start();
    await settle();
    server.loseNextAnswer = true;
    applyCountStock(R, [{ productId: "kola", delta: -1 }]);
    await settle(350);
    expect(server.product("kola")?.stock).toBe(1);
    await settle(4000); // the retry meets 409 with exactly what was sent
    expect(server.product("kola")?.stock).toBe(1);
    expect(server.revision).toBe(2);
    expect(localStorage.getItem(PENDING)).toBeNull();
  });

  it("a rejected save stays pending and is offered again by the next load at the same revision", async () => {
    server.categories = menu();
    server.revision = 3;
    start();
    await settle();
    server.putStatus = 400;
    saveCatalog(R, withProduct(getCatalog(R), "kola", { price: 40 }));
    await settle(350);
    expect(server.puts).toHaveLength(1);
    expect(stored(PENDING)).toMatchObject({ revision: 3, pending: true });
    await settle(15_000);
    expect(server.product("kola")?.price).toBe(40);
  });

  it("a save that keeps its older picture over a newer one in memory keeps the newer picture", async () => {
    server.categories = menu({ imageRevision: 2000, imageUrl: "https://img.example.com/yeni.webp" });
    start();
    await settle();
    saveCatalog(R, withProduct(getCatalog(R), "kola", { imageRevision: 1000, imageUrl: "https://img.example.com/eski.webp", price: 1 }));
    expect(getCatalog(R)[0].products[0]).toMatchObject({ price: 1, imageUrl: "https://img.example.com/yeni.webp" });
  });
});

describe("windows and scope", () => {
  it("a second window follows the pending copy another window wrote", async () => {
    server.categories = menu();
    server.revision = 2;
    start();
    await settle();
    const seen = vi.fn();
    stops.push(subscribeCatalog(R, seen));
    const other = withProduct(menu(), "kola", { price: 50 });
    const text = JSON.stringify({ revision: 2, categories: other, pending: true });
    localStorage.setItem(PENDING, text);
    window.dispatchEvent(new StorageEvent("storage", { key: PENDING, newValue: text }));
    expect(seen).toHaveBeenCalledTimes(1);
    expect(getCatalog(R)[0].products[0].price).toBe(50);

    // That window's save lands and it removes the copy: this window loads the new revision.
    server.edit((c) => (c[0].products[0].price = 50));
    localStorage.removeItem(PENDING);
    window.dispatchEvent(new StorageEvent("storage", { key: PENDING, newValue: null }));
    await settle();
    expect(server.gets).toBe(2);
    expect(server.puts).toHaveLength(0);
  });

  it("a sale in this window after following another window's sale counts once each", async () => {
    server.categories = menu({ stock: 5 });
    server.revision = 2;
    start();
    await settle();
    // The other window sold one (5 → 4); its save lands before this window's.
    const other = JSON.stringify({ revision: 2, categories: withProduct(menu(), "kola", { stock: 4 }), pending: true });
    localStorage.setItem(PENDING, other);
    window.dispatchEvent(new StorageEvent("storage", { key: PENDING, newValue: other }));
    server.edit((c) => (c[0].products[0].stock = 4));
    applyCountStock(R, [{ productId: "kola", delta: -1 }]);
    await settle(350);
    expect(server.product("kola")?.stock).toBe(3);
  });

  it("ignores notifications of other restaurants", () => {
    const seen = vi.fn();
    stops.push(subscribeCatalog(R, seen));
    window.dispatchEvent(new CustomEvent("velmor-pos-catalog", { detail: "rest-2" }));
    window.dispatchEvent(new StorageEvent("storage", { key: "velmor-pos-catalog:rest-2" }));
    expect(seen).not.toHaveBeenCalled();
    window.dispatchEvent(new CustomEvent("velmor-pos-catalog"));
    expect(seen).toHaveBeenCalledTimes(1);
  });

  it("without a restaurant keeps a plain list under the local key and never calls the server", async () => {
    saveCatalog("", menu());
    expect(JSON.parse(localStorage.getItem("velmor-pos-catalog:local") ?? "null")).toEqual(menu());
    expect(getCatalog("")).toEqual(menu());
    await ensureCatalog("");
    expect(server.gets).toBe(0);
  });

  it("count stock answers short and changes nothing when a count would fall below 0", async () => {
    server.categories = menu({ stock: 1 });
    start();
    await settle();
    expect(applyCountStock(R, [{ productId: "kola", delta: -2 }])).toBe("short");
    expect(getCatalog(R)[0].products[0].stock).toBe(1);
    await settle(1000);
    expect(server.puts).toHaveLength(0);
  });
});
