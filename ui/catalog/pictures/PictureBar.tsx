// The settings editor's picture bar for the selected product.

import { useState } from "react";
import type { Category, Product } from "../records";
import { getCatalog, saveCatalog } from "../store";
import { regeneratePicture, removePicture, retryPicture, uploadPicture } from "./pictureApi";
import { photoRefusal, pictureRequest, regeneratedPicture, removedPicture, replaceProduct, uploadedPicture } from "./pictureRules";

export function pictureStateLabel(product: Product): string {
  const s = product.imageStatus;
  if (s === "ready" && product.imageSource === "upload") return "Kendi görseliniz";
  if (s === "pending") return "Görsel hazırlanıyor";
  if (s === "ready" && product.representative) return "Temsili görsel";
  if (s === "ready") return "Ürün görseli";
  if (s === "blocked") return "Günlük görsel limiti doldu";
  if (s === "failed") return "Görsel oluşturulamadı";
  if (s === "off") return "Otomatik görsel kapalı";
  return "Görsel yok";
}

function base64Of(file: File): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result).replace(/^data:[^,]*,/, ""));
    reader.onerror = () => reject(new Error("read"));
    reader.readAsDataURL(file);
  });
}

export interface PictureBarProps {
  restaurantId: string;
  categories: readonly Category[];
  product: Product;
}

export function PictureBar({ restaurantId, categories, product }: PictureBarProps) {
  const [busy, setBusy] = useState(false);
  const [message, setMessage] = useState("");
  const write = (change: (p: Product) => Product) => saveCatalog(restaurantId, replaceProduct(getCatalog(restaurantId), product.id, change));

  const run = async (work: () => Promise<string>) => {
    setBusy(true);
    setMessage("");
    try {
      setMessage(await work());
    } finally {
      setBusy(false);
    }
  };

  const upload = (file: File | undefined) =>
    file &&
    run(async () => {
      const refusal = photoRefusal(file);
      if (refusal) return refusal;
      const view = await uploadPicture(product.id, await base64Of(file));
      if (!view?.url) return "Görsel yüklenemedi.";
      write((p) => uploadedPicture(p, { ...view, status: "ready", representative: false, fingerprint: "" }, Date.now()));
      return "";
    });

  const again = (retry: boolean) =>
    run(async () => {
      const request = pictureRequest(categories, product);
      const view = await (retry ? retryPicture(request) : regeneratePicture(request));
      if (!view) return "Görsel oluşturulamadı.";
      write((p) => regeneratedPicture(p, view, retry, Date.now()));
      return view.status === "blocked" ? "Günlük görsel limiti doldu. Ürün kaydı durmadı." : "";
    });

  const remove = () =>
    run(async () => {
      if (!(await removePicture(product.id))) return "Görsel kaldırılamadı.";
      write((p) => removedPicture(p, Date.now()));
      return "";
    });

  const label = pictureStateLabel(product);
  const ready = product.imageStatus === "ready" && product.imageUrl;
  return (
    <div className="vp-catalog-pictures" aria-label="Ürün görseli">
      {ready ? (
        <img className="vp-catalog-thumb" src={product.imageUrl ?? ""} alt={product.name} title={product.representative ? "Temsili görsel" : undefined} />
      ) : (
        <span className="vp-catalog-thumb" title={product.imageStatus === "pending" ? "Görsel hazırlanıyor" : undefined}>
          ✧
        </span>
      )}
      <span>
        {label}
        {label === "Temsili görsel" ? <small><br />Gerçek ürün fotoğrafı değildir.</small> : null}
      </span>
      <label className="vp-button" aria-disabled={busy}>
        Kendi fotoğrafım
        <input type="file" accept="image/png,image/webp,image/jpeg" hidden disabled={busy} onChange={(e) => void upload(e.target.files?.[0])} />
      </label>
      {product.imageSource !== "upload" ? (
        <button type="button" className="vp-button" disabled={busy} onClick={() => void again(false)}>
          Yeniden oluştur
        </button>
      ) : null}
      {product.imageStatus === "failed" || product.imageStatus === "blocked" ? (
        <button type="button" className="vp-button" disabled={busy} onClick={() => void again(true)}>
          Yeniden dene
        </button>
      ) : null}
      {product.imageUrl ? (
        <button type="button" className="vp-button" disabled={busy} onClick={() => void remove()}>
          Kaldır
        </button>
      ) : null}
      {message ? <p className="vp-error" role="alert">{message}</p> : null}
    </div>
  );
}
