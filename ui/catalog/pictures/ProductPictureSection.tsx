// "Ürün Görseli" of the back-office product editor.

import { useState } from "react";
import type { Category, Product } from "../records";
import { getCatalog, saveCatalog } from "../store";
import { regeneratePicture, retryPicture } from "./pictureApi";
import { photoRefusal, pictureRequest, picturesAfterEdit, regeneratedPicture, replaceProduct } from "./pictureRules";

export interface ProductPictureSectionProps {
  restaurantId: string;
  categories: readonly Category[];
  /** The stored product; null while it is not saved yet. */
  stored: Product | null;
  imageUrl: string | null;
  autoImage: boolean;
  onChange(change: { imageUrl?: string | null; autoImage?: boolean }): void;
}

function readAsDataAddress(file: File): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result));
    reader.onerror = () => reject(new Error("read"));
    reader.readAsDataURL(file);
  });
}

export function ProductPictureSection({ restaurantId, categories, stored, imageUrl, autoImage, onChange }: ProductPictureSectionProps) {
  const [message, setMessage] = useState("");
  const [running, setRunning] = useState(false);
  const status = stored?.imageStatus ?? null;

  const placeholder =
    status === "pending" ? "Görsel hazırlanıyor." : status === "failed" || status === "blocked" ? "Görsel oluşturulamadı." : "Ürün görseli seçilmedi";

  const switchAuto = (on: boolean) => {
    onChange({ autoImage: on });
    if (!stored) return;
    saveCatalog(
      restaurantId,
      replaceProduct(getCatalog(restaurantId), stored.id, (p) => picturesAfterEdit(p, { ...p, autoImage: on }, Date.now())),
    );
  };

  const choose = async (file: File | undefined) => {
    if (!file) return;
    const refusal = photoRefusal(file);
    if (refusal) {
      setMessage(refusal);
      return;
    }
    setMessage("");
    onChange({ imageUrl: await readAsDataAddress(file) });
  };

  const ask = async (retry: boolean) => {
    if (!stored) {
      setMessage("Görsel için önce ürünü kaydedin.");
      return;
    }
    setRunning(true);
    setMessage("Görsel hazırlanıyor.");
    const request = pictureRequest(categories, stored);
    const view = await (retry ? retryPicture(request) : regeneratePicture(request));
    setRunning(false);
    if (!view) {
      setMessage("Görsel oluşturulamadı.");
      return;
    }
    // Both buttons of this editor keep the service's source ("private" when none) and lock a ready picture.
    const taken = { ...view, source: view.source ?? "private" as const };
    saveCatalog(restaurantId, replaceProduct(getCatalog(restaurantId), stored.id, (p) => regeneratedPicture(p, taken, false, Date.now())));
    if (view.url && view.status === "ready") onChange({ imageUrl: view.url });
    setMessage(view.status === "blocked" ? "Günlük görsel limiti doldu." : view.status === "failed" ? "Görsel oluşturulamadı." : view.status === "pending" ? "Görsel hazırlanıyor." : "");
  };

  const shownMessage = message === "Görsel hazırlanıyor." && stored?.imageStatus === "ready" ? "" : message;

  return (
    <section className="vp-catalog-section" aria-label="Ürün Görseli">
      <h3>Ürün Görseli</h3>
      <div className="vp-catalog-pictures">
        {imageUrl ? <img className="vp-catalog-thumb" src={imageUrl} alt="Ürün görseli" /> : <span>{placeholder}</span>}
        <label className="vp-catalog-check">
          <input type="checkbox" checked={autoImage} onChange={(e) => switchAuto(e.target.checked)} />
          Otomatik Görsel Açık
        </label>
        <label className="vp-button">
          Kendi Fotoğrafım
          <input type="file" accept="image/*" hidden onChange={(e) => void choose(e.target.files?.[0])} />
        </label>
        <button type="button" className="vp-button" disabled={running} onClick={() => void ask(false)}>
          Yeniden Oluştur
        </button>
        <button type="button" className="vp-button" disabled={running} onClick={() => void ask(true)}>
          Yeniden Dene
        </button>
        <button type="button" className="vp-button" onClick={() => onChange({ imageUrl: null })}>
          Kaldır
        </button>
      </div>
      {shownMessage ? <p role="status">{shownMessage}</p> : null}
    </section>
  );
}
