// The picture service's calls. A failed status or an unreadable answer is "no answer" (null).

import { answerJson, apiRequest, jsonBody } from "../../core/api";
import { isRecord } from "../../core/storage";
import { readPictureView, type PictureView } from "./pictureRules";

export interface PictureRequest {
  productKey: string;
  name: string;
  category: string;
  description: string;
  contents: string[];
  auto: boolean;
}

const RESOLVE_TIMEOUT_MS = 20_000;
const PUMP_TIMEOUT_MS = 55_000;

async function post(path: string, body: unknown, timeoutMs?: number, signal?: AbortSignal): Promise<unknown | null> {
  try {
    const answer = await apiRequest(`/product-images/${path}`, { method: "POST", ...jsonBody(body), timeoutMs, signal });
    if (!answer.ok) return null;
    const json = answerJson(answer);
    return json === undefined ? null : json;
  } catch {
    return null;
  }
}

function viewsIn(body: unknown, field: "items" | "views"): PictureView[] | null {
  if (!isRecord(body) || !Array.isArray(body[field])) return null;
  return (body[field] as unknown[]).map(readPictureView).filter((v): v is PictureView => v !== null);
}

export async function resolvePictures(items: PictureRequest[], signal?: AbortSignal): Promise<PictureView[] | null> {
  return viewsIn(await post("resolve", { items }, RESOLVE_TIMEOUT_MS, signal), "items");
}

export async function pumpPictureViews(
  items: Array<{ productKey: string; fingerprint: string }>,
  signal?: AbortSignal,
): Promise<PictureView[] | null> {
  return viewsIn(await post("pump", { items }, PUMP_TIMEOUT_MS, signal), "views");
}

export async function uploadPicture(productKey: string, dataBase64: string): Promise<PictureView | null> {
  return readPictureView(await post("upload", { productKey, dataBase64 }));
}

export async function regeneratePicture(request: PictureRequest): Promise<PictureView | null> {
  return readPictureView(await post("regenerate", request));
}

export async function retryPicture(request: PictureRequest): Promise<PictureView | null> {
  return readPictureView(await post("retry", request));
}

/** True when the service forgot the product's picture (only the status counts). */
export async function removePicture(productKey: string): Promise<boolean> {
  try {
    const answer = await apiRequest("/product-images/remove", { method: "POST", ...jsonBody({ productKey }) });
    return answer.ok;
  } catch {
    return false;
  }
}
