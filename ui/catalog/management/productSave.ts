// Saving a product from the back-office editor: the catalog first, then the
// own photo the form holds, then the stock card link.

import { getCatalog, saveCatalog } from "../store";
import { findProduct } from "../rules";
import { removePicture, uploadPicture } from "../pictures/pictureApi";
import { photoRefusal, replaceProduct, uploadedPicture } from "../pictures/pictureRules";
import { relinkAfterProductSave, type StockBook } from "../stock/stockBook";
import { productFormRefusal, withProduct, type ProductForm } from "./catalogWrites";

export interface ProductSaveResult {
  ok: boolean;
  message: string;
  productId?: string;
  /** Set when the stock book changed and should be read again. */
  stockChanged?: boolean;
}

const DATA_ADDRESS = /^data:([a-z0-9.+/-]+);base64,([A-Za-z0-9+/=]*)$/i;

/** Type and size of a photo held as a data address, or null when it is not one. */
export function photoOf(address: string): { type: string; size: number; base64: string } | null {
  const match = DATA_ADDRESS.exec(address);
  if (!match) return null;
  const base64 = match[2];
  const padding = base64.endsWith("==") ? 2 : base64.endsWith("=") ? 1 : 0;
  return { type: match[1].toLowerCase(), size: Math.floor((base64.length * 3) / 4) - padding, base64 };
}

export async function saveProductForm(restaurantId: string, form: ProductForm, book: StockBook | null): Promise<ProductSaveResult> {
  const refusal = productFormRefusal(form);
  if (refusal) return { ok: false, message: refusal };
  const photo = form.imageUrl?.startsWith("data:") ? photoOf(form.imageUrl) : null;
  if (form.imageUrl?.startsWith("data:")) {
    const photoProblem = photo ? photoRefusal(photo) : "PNG, WebP veya JPEG yükleyin.";
    if (photoProblem) return { ok: false, message: photoProblem };
  }
  const saved = withProduct(getCatalog(restaurantId), form, Date.now());
  if (!saved) return { ok: false, message: "Ürün adı, kategori ve geçerli satış fiyatı gerekli." };
  saveCatalog(restaurantId, saved.categories);
  const productId = saved.product.id;
  if (saved.remove) void removePicture(productId);

  let message = form.autoImage && !saved.product.imageUrl && !photo ? "Görsel hazırlanıyor." : "Ürün kaydedildi.";
  if (photo) {
    const view = await uploadPicture(productId, photo.base64);
    if (view?.url) {
      saveCatalog(restaurantId, replaceProduct(getCatalog(restaurantId), productId, (p) => uploadedPicture(p, view, Date.now())));
    } else {
      // The product is stored; only its photo is missing, and the owner must know.
      message = "Görsel yüklenemedi.";
    }
  }

  let stockChanged = false;
  if (book) {
    const product = findProduct(getCatalog(restaurantId), productId) ?? saved.product;
    const linked = await relinkAfterProductSave(restaurantId, product, book);
    stockChanged = true;
    if (!linked.ok) return { ok: false, message: linked.message, productId, stockChanged };
  }
  return { ok: message !== "Görsel yüklenemedi.", message, productId, stockChanged };
}
