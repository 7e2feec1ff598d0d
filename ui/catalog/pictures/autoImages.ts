// The restaurant's automatic-picture default and the picture fields a new
// product starts with.

import { RESTAURANT_KEYS, readText, restaurantKey, writeText } from "../../core/storage";
import type { Product } from "../records";

type PictureFields = Pick<
  Product,
  "imageUrl" | "imageStatus" | "imageSource" | "imageLocked" | "autoImage" | "representative" | "imageFingerprint" | "imageRevision"
>;

/** "0" means off; anything else, or nothing, means on. */
export function readAutoImageDefault(restaurantId: string): boolean {
  return readText(restaurantKey(RESTAURANT_KEYS.autoImages, restaurantId)) !== "0";
}

export function writeAutoImageDefault(restaurantId: string, on: boolean): void {
  writeText(restaurantKey(RESTAURANT_KEYS.autoImages, restaurantId), on ? "1" : "0");
}

export function newPictureFields(autoImage: boolean): PictureFields {
  return {
    imageUrl: null,
    imageStatus: autoImage ? "pending" : "off",
    imageSource: null,
    imageLocked: false,
    autoImage,
    representative: false,
    imageFingerprint: null,
    imageRevision: 1,
  };
}
