// The picture fields' life cycle: taking over the service's views, and what
// each kind of edit does to a product's picture.

import { isRecord } from "../../core/storage";
import { isValidImageUrl, type Category, type ImageSource, type ImageStatus, type Product } from "../records";

export interface PictureView {
  productKey: string;
  fingerprint: string;
  status: ImageStatus;
  url: string | null;
  source: ImageSource | null;
  representative: boolean;
}

/** The fields a picture edit may change. */
export type PictureFields = Pick<
  Product,
  "imageUrl" | "imageStatus" | "imageSource" | "imageLocked" | "autoImage" | "representative" | "imageFingerprint" | "imageRevision"
>;

const STATUSES: readonly string[] = ["pending", "ready", "failed", "blocked", "off"];
const SOURCES: readonly string[] = ["shared", "upload", "private"];

/** A view as the service sent it, or null when its status is not a picture state. */
export function readPictureView(raw: unknown): PictureView | null {
  if (!isRecord(raw) || typeof raw.status !== "string" || !STATUSES.includes(raw.status)) return null;
  return {
    productKey: typeof raw.productKey === "string" ? raw.productKey : "",
    fingerprint: typeof raw.fingerprint === "string" ? raw.fingerprint : "",
    status: raw.status as ImageStatus,
    url: isValidImageUrl(raw.url) ? raw.url : null,
    source: typeof raw.source === "string" && SOURCES.includes(raw.source) ? (raw.source as ImageSource) : null,
    representative: raw.representative === true,
  };
}

/** Answers from the service never replace an uploaded photo or a locked, settled picture. */
export function isProtected(product: Product): boolean {
  return product.imageSource === "upload" || (product.imageLocked && product.imageStatus !== "pending");
}

/** The product with the view taken over; the same object when nothing changed. */
export function applyPictureView(product: Product, view: PictureView, now: number): Product {
  const next: Product = { ...product, imageStatus: view.status, representative: view.representative };
  if (view.status === "ready" && view.url) next.imageUrl = view.url;
  if (view.fingerprint !== "") next.imageFingerprint = view.fingerprint;
  if (view.source) next.imageSource = view.source;
  const changed =
    next.imageStatus !== product.imageStatus ||
    next.imageUrl !== product.imageUrl ||
    next.imageFingerprint !== product.imageFingerprint ||
    next.imageSource !== product.imageSource ||
    next.representative !== product.representative;
  if (!changed) return product;
  next.imageRevision = Math.max(product.imageRevision, now);
  return next;
}

/** A picture started again from nothing: the service is asked afresh. */
export function restartedPicture(product: Product, now: number): Product {
  return {
    ...product,
    imageUrl: null,
    imageStatus: "pending",
    imageSource: null,
    representative: false,
    imageFingerprint: null,
    imageLocked: false,
    imageRevision: now,
  };
}

/**
 * A product edited in the settings editor, or its automatic pictures switched
 * in the back office: `before` is the stored product, `after` the edited one.
 */
export function picturesAfterEdit(before: Product, after: Product, now: number): Product {
  if (!after.autoImage) {
    const off = after.imageStatus === "pending";
    return {
      ...after,
      imageStatus: off ? "off" : after.imageStatus,
      imageFingerprint: off ? null : after.imageFingerprint,
      imageRevision: now,
    };
  }
  if (after.imageSource === "upload" || after.imageLocked) return { ...after, imageRevision: now };
  const restart =
    after.name !== before.name ||
    after.description !== before.description ||
    !before.autoImage ||
    after.imageStatus === "failed" ||
    after.imageStatus === "blocked";
  return restart ? restartedPicture(after, now) : after;
}

/** A category renamed, or a removable added or renamed: affected products ask for a new picture. */
export function restartAffected(product: Product, now: number): Product {
  if (product.imageLocked || product.imageSource === "upload" || !product.autoImage || product.imageStatus === null) {
    return product;
  }
  return restartedPicture(product, now);
}

/**
 * A product saved in the back-office editor. `formUrl` is the form's picture:
 * the stored address, a new HTTPS address, a data address of an own photo
 * (uploaded after the save; the stored address stays meanwhile), or null
 * when the form cleared it. `remove` says the service should forget it.
 */
export function picturesOnSave(
  stored: Product,
  formUrl: string | null,
  autoImage: boolean,
  now: number,
): { product: Product; remove: boolean } {
  let product: Product = { ...stored, autoImage };
  if (formUrl === null && stored.imageUrl !== null) {
    product = {
      ...product,
      imageUrl: null,
      imageStatus: autoImage ? "pending" : "off",
      imageSource: null,
      imageLocked: false,
      representative: false,
      imageFingerprint: null,
      imageRevision: now,
    };
    return { product, remove: true };
  }
  if (formUrl !== null && formUrl !== stored.imageUrl && isValidImageUrl(formUrl)) product.imageUrl = formUrl;
  if (autoImage && product.imageUrl === null && product.imageSource !== "upload") {
    product.imageStatus = "pending";
    product.imageLocked = false;
    if (product.imageFingerprint === null) product.imageRevision = now;
  }
  return { product, remove: false };
}

/** After an own photo was stored by the service. */
export function uploadedPicture(product: Product, view: PictureView, now: number): Product {
  return {
    ...product,
    imageUrl: view.url,
    imageStatus: view.status,
    imageSource: "upload",
    imageLocked: view.status === "ready",
    representative: view.representative,
    imageFingerprint: view.fingerprint !== "" ? view.fingerprint : null,
    imageRevision: now,
  };
}

/** After "Yeniden oluştur" (source "private" when the view has none; locked when ready) or "Yeniden dene" (lock released). */
export function regeneratedPicture(product: Product, view: PictureView, retry: boolean, now: number): Product {
  return {
    ...product,
    imageUrl: view.url ?? (view.status === "ready" ? product.imageUrl : null),
    imageStatus: view.status,
    imageFingerprint: view.fingerprint !== "" ? view.fingerprint : null,
    imageSource: retry ? view.source : (view.source ?? "private"),
    representative: view.representative,
    imageLocked: retry ? false : view.status === "ready",
    imageRevision: now,
  };
}

/** After "Kaldır" succeeded. */
export function removedPicture(product: Product, now: number): Product {
  return {
    ...product,
    imageUrl: null,
    imageStatus: product.autoImage ? "pending" : "off",
    imageSource: null,
    imageLocked: false,
    representative: false,
    imageFingerprint: null,
    imageRevision: now,
  };
}

/** What the service is told about a product. */
export function pictureRequest(categories: readonly Category[], product: Product) {
  const category = categories.find((c) => c.products.some((p) => p.id === product.id));
  return {
    productKey: product.id,
    name: product.name,
    category: category?.name ?? "Genel",
    description: product.description,
    contents: product.removables.map((r) => r.name),
    auto: true,
  };
}

/** Replaces every product with that id (a product may sit in more than one category). */
export function replaceProduct(categories: readonly Category[], productId: string, change: (p: Product) => Product): Category[] {
  return categories.map((category) =>
    category.products.some((p) => p.id === productId)
      ? { ...category, products: category.products.map((p) => (p.id === productId ? change(p) : p)) }
      : category,
  );
}

// Own photos: the service takes these types up to this size.
export const PHOTO_MAX_BYTES = 1_500_000;
const PHOTO_TYPES = ["image/png", "image/jpeg", "image/webp"];

/** Why a chosen file cannot be uploaded, or null. */
export function photoRefusal(file: { size: number; type: string }): string | null {
  if (file.size > PHOTO_MAX_BYTES) return "Görsel 1,5 MB altında olmalı.";
  if (!PHOTO_TYPES.includes(file.type)) return "PNG, WebP veya JPEG yükleyin.";
  return null;
}
