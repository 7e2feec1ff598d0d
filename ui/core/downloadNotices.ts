// Notices for files the desktop program saved: the host reports each download
// as "download:done" or "download:failed" once it has landed in the user's
// download folder or could not be saved. In a browser nothing arrives (the
// browser shows its own download bar).
import type { ShellTask } from "./backgroundTasks";
import { listen } from "./host";
import type { ToastInput } from "./toasts";

export type DownloadOutcome = "done" | "failed";

const MAX_NAME_LENGTH = 150;

function fileNameOf(payload: unknown): string {
  const raw = payload && typeof payload === "object" ? (payload as { fileName?: unknown }).fileName : undefined;
  const name = typeof raw === "string" ? [...raw.trim()].slice(0, MAX_NAME_LENGTH).join("") : "";
  return name || "Dosya";
}

/** The toast for one host report; pressing it opens nothing. */
export function downloadNotice(outcome: DownloadOutcome, payload: unknown): ToastInput {
  const name = fileNameOf(payload);
  if (outcome === "done") {
    return { title: `${name} indirildi`, detail: "İndirilenler klasörüne kaydedildi.", target: "none" };
  }
  const refused = !!payload && typeof payload === "object" && (payload as { reason?: unknown }).reason === "refused";
  return refused
    ? { title: `${name} indirilmedi`, detail: "Dosya uygulamanın dışından geldiği için kaydedilmedi.", target: "none" }
    : { title: `${name} indirilemedi`, detail: "Dosya İndirilenler klasörüne kaydedilemedi.", target: "none" };
}

export const downloadNoticeTask: ShellTask = {
  shells: ["main", "waiter"],
  start(context) {
    const stops = (["done", "failed"] as const).map((outcome) =>
      listen(`download:${outcome}`, (payload) => context.notify(downloadNotice(outcome, payload))),
    );
    return () => stops.forEach((stop) => stop());
  },
};
