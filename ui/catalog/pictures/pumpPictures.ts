// The picture worker of the main shell: asks the service to resolve products
// waiting for an automatic picture and polls the jobs until they settle.
// Every answer is merged into a freshly read catalog, so edits made while a
// request was out survive.

import type { ShellTask } from "../../core/backgroundTasks";
import type { Category, Product } from "../records";
import { ensureCatalog, getCatalog, saveCatalog, subscribeCatalog } from "../store";
import { pumpPictureViews, resolvePictures } from "./pictureApi";
import { applyPictureView, isProtected, pictureRequest, type PictureView } from "./pictureRules";

const RESOLVE_BATCH = 40;
const PUMP_INTERVAL_MS = 4000;

function allProducts(categories: readonly Category[]): Product[] {
  const seen = new Set<string>();
  const out: Product[] = [];
  for (const category of categories) {
    for (const product of category.products) {
      if (!seen.has(product.id)) {
        seen.add(product.id);
        out.push(product);
      }
    }
  }
  return out;
}

/** Takes views into the current catalog; `match` picks the product a view belongs to. */
function takeOver(restaurantId: string, views: PictureView[], match: (product: Product, view: PictureView) => boolean): void {
  if (views.length === 0) return;
  const now = Date.now();
  let changed = false;
  const next = getCatalog(restaurantId).map((category) => ({
    ...category,
    products: category.products.map((product) => {
      if (isProtected(product)) return product;
      const view = views.find((v) => match(product, v));
      if (!view) return product;
      const updated = applyPictureView(product, view, now);
      if (updated !== product) changed = true;
      return updated;
    }),
  }));
  if (changed) saveCatalog(restaurantId, next);
}

/** One round of resolving and polling; `signal` aborts requests when the task stops. */
export async function pumpPictures(restaurantId: string, signal?: AbortSignal): Promise<void> {
  await ensureCatalog(restaurantId);
  const categories = getCatalog(restaurantId);
  const toResolve = allProducts(categories).filter(
    (p) => p.autoImage && !p.imageLocked && p.imageStatus === "pending" && p.imageFingerprint === null,
  );
  for (let start = 0; start < toResolve.length; start += RESOLVE_BATCH) {
    if (signal?.aborted) return;
    const batch = toResolve.slice(start, start + RESOLVE_BATCH);
    // A product edited while its request was out (a rename restarts its
    // picture) must not take the answer meant for its older self.
    const asked = new Map(batch.map((p) => [p.id, p.imageRevision]));
    const views = await resolvePictures(batch.map((p) => pictureRequest(categories, p)), signal);
    if (!views || signal?.aborted) continue;
    takeOver(restaurantId, views, (product, view) => product.id === view.productKey && asked.get(product.id) === product.imageRevision);
  }

  const waiting = allProducts(getCatalog(restaurantId)).filter((p) => p.imageStatus === "pending" && p.imageFingerprint !== null);
  if (waiting.length === 0 || signal?.aborted) return;
  const views = await pumpPictureViews(
    waiting.map((p) => ({ productKey: p.id, fingerprint: p.imageFingerprint as string })),
    signal,
  );
  if (!views || signal?.aborted) return;
  takeOver(restaurantId, views, (product, view) => view.fingerprint !== "" && product.imageFingerprint === view.fingerprint);
}

/** Runs `pumpPictures` every 4 seconds and on every catalog change, never two at a time. */
export function startPicturePump(restaurantId: string): () => void {
  if (!restaurantId) return () => undefined;
  const controller = new AbortController();
  let running = false;
  const run = () => {
    if (running || controller.signal.aborted) return;
    running = true;
    void pumpPictures(restaurantId, controller.signal)
      .catch(() => undefined)
      .finally(() => {
        running = false;
      });
  };
  const timer = setInterval(run, PUMP_INTERVAL_MS);
  const unsubscribe = subscribeCatalog(restaurantId, run);
  run();
  return () => {
    controller.abort();
    clearInterval(timer);
    unsubscribe();
  };
}

export const picturePumpTask: ShellTask = {
  shells: ["main"],
  start: (context) => startPicturePump(context.scope.restaurantId),
};
