import { afterEach, describe, expect, it, vi } from "vitest";
import { routeFetch } from "../../core/testing/fakeFetch";
import { normalizeCategories, normalizeProduct, type Product } from "../records";
import { findProduct } from "../rules";
import { getCatalog, resetCatalogStoreForTests, saveCatalog } from "../store";
import {
  applyPictureView,
  photoRefusal,
  picturesAfterEdit,
  picturesOnSave,
  readPictureView,
  type PictureView,
} from "./pictureRules";
import { pumpPictures } from "./pumpPictures";

const FP = "a".repeat(64);
const FP2 = "b".repeat(64);
const URL1 = "https://pictures.example.com/pictures/old.webp";
const URL2 = "https://pictures.example.com/pictures/new.webp";

function product(over: Record<string, unknown> = {}): Product {
  return normalizeProduct({ id: "p1", name: "Köfte", price: 100, imageRevision: 5, ...over }) as Product;
}

function view(over: Partial<PictureView> = {}): PictureView {
  return { productKey: "p1", fingerprint: FP, status: "ready", url: URL2, source: "private", representative: false, ...over };
}

afterEach(() => {
  resetCatalogStoreForTests();
  vi.unstubAllGlobals();
});

describe("taking over a picture view", () => {
  it.each([
    ["ready takes the URL", product({ imageStatus: "pending" }), view(), { imageStatus: "ready", imageUrl: URL2, imageFingerprint: FP, imageRevision: 1000 }],
    ["failed keeps the old URL", product({ imageUrl: URL1, imageStatus: "ready" }), view({ status: "failed", url: null }), { imageStatus: "failed", imageUrl: URL1 }],
    ["pending with a URL does not show it yet", product({ imageStatus: "pending" }), view({ status: "pending" }), { imageStatus: "pending", imageUrl: null }],
    ["an empty fingerprint keeps the stored one", product({ imageStatus: "pending", imageFingerprint: FP2 }), view({ fingerprint: "" }), { imageFingerprint: FP2 }],
    ["no source keeps the stored one", product({ imageStatus: "pending", imageSource: "shared" }), view({ source: null }), { imageSource: "shared" }],
    ["a newer revision stays", product({ imageStatus: "pending", imageRevision: 5000 }), view(), { imageRevision: 5000 }],
  ])("%s", (_label, before, v, expected) => {
    expect(applyPictureView(before, v, 1000)).toMatchObject(expected);
  });

  it("changes nothing, not even the revision, for the same view", () => {
    const ready = applyPictureView(product({ imageStatus: "pending" }), view(), 1000);
    expect(applyPictureView(ready, view(), 2000)).toBe(ready);
  });

  it.each([
    [{ status: "done" }, null],
    [{ status: "ready", url: "http://x.example.com/a.png" }, { url: null }],
    [{ status: "ready", source: "elsewhere", representative: "yes" }, { source: null, representative: false, productKey: "" }],
  ])("reads %j", (raw, expected) => {
    const read = readPictureView(raw);
    if (expected === null) expect(read).toBeNull();
    else expect(read).toMatchObject(expected);
  });
});

describe("picture edits", () => {
  const now = 9000;
  it.each([
    ["a rename with automatic pictures restarts it", product({ imageUrl: URL1, imageStatus: "ready", imageSource: "private", imageFingerprint: FP }), { name: "Izgara Köfte" }, { imageUrl: null, imageStatus: "pending", imageFingerprint: null, imageRevision: now }],
    ["a price change leaves it", product({ imageUrl: URL1, imageStatus: "ready", imageFingerprint: FP }), { price: 120 }, { imageUrl: URL1, imageStatus: "ready", imageRevision: 5 }],
    ["a failed picture restarts on any edit", product({ imageStatus: "failed", imageFingerprint: FP }), { price: 120 }, { imageStatus: "pending", imageFingerprint: null }],
    ["an uploaded photo stays through a rename", product({ imageUrl: URL1, imageStatus: "ready", imageSource: "upload", imageLocked: true }), { name: "Yeni" }, { imageUrl: URL1, imageSource: "upload", imageRevision: now }],
    ["switching off while pending leaves off without a fingerprint", product({ imageStatus: "pending", imageFingerprint: FP }), { autoImage: false }, { imageStatus: "off", imageFingerprint: null, imageRevision: now }],
    ["switching off keeps a ready picture", product({ imageUrl: URL1, imageStatus: "ready" }), { autoImage: false }, { imageStatus: "ready", imageUrl: URL1 }],
    ["switching on again restarts", product({ autoImage: false, imageStatus: "off" }), { autoImage: true }, { imageStatus: "pending", imageRevision: now }],
  ])("%s", (_label, before, change, expected) => {
    expect(picturesAfterEdit(before, { ...before, ...change } as Product, now)).toMatchObject(expected);
  });

  it.each([
    ["a cleared picture asks the service to forget it", product({ imageUrl: URL1, imageStatus: "ready", imageSource: "upload", imageLocked: true }), null, true, { imageUrl: null, imageStatus: "pending", imageSource: null, imageLocked: false }, true],
    ["a cleared picture without automatic pictures is off", product({ imageUrl: URL1, imageStatus: "ready" }), null, false, { imageStatus: "off" }, true],
    ["an own photo waiting for upload keeps the stored URL", product({ imageUrl: URL1, imageStatus: "ready" }), "data:image/png;base64,AAAA", true, { imageUrl: URL1, imageStatus: "ready" }, false],
    ["automatic pictures without a URL wait for the service", product({ imageStatus: "off", imageLocked: true }), null, true, { imageStatus: "pending", imageLocked: false, imageRevision: 9000 }, false],
    ["a new HTTPS address is taken", product({ imageUrl: URL1, imageStatus: "ready" }), URL2, false, { imageUrl: URL2 }, false],
  ])("back-office save: %s", (_label, stored, formUrl, auto, expected, remove) => {
    const result = picturesOnSave(stored, formUrl, auto, 9000);
    expect(result.product).toMatchObject(expected);
    expect(result.remove).toBe(remove);
  });

  it.each([
    [{ size: 2_000_000, type: "image/png" }, "Görsel 1,5 MB altında olmalı."],
    [{ size: 1_500_001, type: "image/jpeg" }, "Görsel 1,5 MB altında olmalı."],
    [{ size: 1000, type: "image/gif" }, "PNG, WebP veya JPEG yükleyin."],
    [{ size: 1000, type: "text/plain" }, "PNG, WebP veya JPEG yükleyin."],
    [{ size: 1_500_000, type: "image/webp" }, null],
  ])("own photo %j", (file, refusal) => {
    expect(photoRefusal(file)).toBe(refusal);
  });
});

describe("pumpPictures", () => {
  const R = "rest-pics";
  const seed = (products: Array<Record<string, unknown>>) =>
    saveCatalog(R, normalizeCategories([{ id: "c1", name: "Izgaralar", products }]));

  it("resolves waiting products, then polls them by fingerprint, leaving uploaded photos alone", async () => {
    seed([
      { id: "p1", name: "Köfte", imageStatus: "pending", imageRevision: 1 },
      { id: "p2", name: "Ayran", imageStatus: "ready", imageUrl: URL1, imageSource: "upload", imageLocked: true, imageRevision: 1 },
      { id: "p3", name: "Şiş", imageStatus: "pending", imageFingerprint: FP2, imageRevision: 1 },
    ]);
    const calls = routeFetch({
      "POST /product-images/resolve": { status: 200, body: { items: [{ productKey: "p1", fingerprint: FP, status: "pending" }, { productKey: "p2", fingerprint: FP2, status: "failed" }] } },
      "POST /product-images/pump": { status: 200, body: { views: [{ productKey: "zzz", fingerprint: FP2, status: "ready", url: URL2, source: "shared", representative: true }] } },
    });
    await pumpPictures(R);
    const resolveBody = JSON.parse(String(calls.find((c) => c.route === "POST /product-images/resolve")?.init.body));
    expect(resolveBody.items).toEqual([{ productKey: "p1", name: "Köfte", category: "Izgaralar", description: "", contents: [], auto: true }]);
    const pumpBody = JSON.parse(String(calls.find((c) => c.route === "POST /product-images/pump")?.init.body));
    expect(pumpBody.items).toEqual([{ productKey: "p1", fingerprint: FP }, { productKey: "p3", fingerprint: FP2 }]);
    const catalog = getCatalog(R);
    expect(findProduct(catalog, "p1")).toMatchObject({ imageStatus: "pending", imageFingerprint: FP });
    expect(findProduct(catalog, "p2")).toMatchObject({ imageStatus: "ready", imageUrl: URL1, imageSource: "upload" });
    expect(findProduct(catalog, "p3")).toMatchObject({ imageStatus: "ready", imageUrl: URL2, representative: true });
  });

  it("drops a resolve answer for a product renamed while the request was out", async () => {
    seed([{ id: "p1", name: "Köfte", imageStatus: "pending", imageRevision: 1 }]);
    routeFetch({
      "POST /product-images/resolve": () => {
        const renamed = normalizeCategories([{ id: "c1", name: "Izgaralar", products: [{ id: "p1", name: "Izgara Köfte", imageStatus: "pending", imageRevision: 2 }] }]);
        saveCatalog(R, renamed);
        return { status: 200, body: { items: [{ productKey: "p1", fingerprint: FP, status: "ready", url: URL1 }] } };
      },
    });
    await pumpPictures(R);
    expect(findProduct(getCatalog(R), "p1")).toMatchObject({ name: "Izgara Köfte", imageStatus: "pending", imageUrl: null, imageFingerprint: null });
  });

  it("sends nothing when no product waits, and a failed answer changes nothing", async () => {
    seed([{ id: "p1", name: "Köfte", imageStatus: "ready", imageUrl: URL1, imageRevision: 1 }]);
    const calls = routeFetch({}, { status: 500 });
    await pumpPictures(R);
    expect(calls.filter((c) => c.route.includes("product-images"))).toEqual([]);
    seed([{ id: "p1", name: "Köfte", imageStatus: "pending", imageRevision: 1 }]);
    const before = getCatalog(R);
    await pumpPictures(R);
    expect(getCatalog(R)).toEqual(before);
  });
});
