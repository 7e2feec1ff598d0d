// "Son Yazdırma İşleri": the recent jobs of the restaurant with their states,
// a preview of what each prints and a retry for failed ones.

import { useState } from "react";
import type { OrderSheet } from "../delivery/orderSheet";
import { ReceiptPreview } from "./ReceiptPreview";
import type { ReceiptLayout } from "./printerRecords";
import { eventLabel, getPrintJob, jobSheetFromPayload, retryPrintJob, statusLabel, type PrintJob } from "./printJobs";
import { targetLabel, type PrintDevice } from "./printRouting";

const TIME = new Intl.DateTimeFormat("tr-TR", { timeZone: "Europe/Istanbul", hour: "2-digit", minute: "2-digit", hour12: false });

function jobTime(createdAt: string): string {
  const time = Date.parse(createdAt);
  return Number.isNaN(time) ? "-" : TIME.format(new Date(time));
}

/** The line under a job's title: where it prints, when, and how it went. */
export function jobDetail(job: PrintJob, devices: PrintDevice[]): string {
  let line = `${targetLabel(devices, job)} · ${jobTime(job.createdAt)}`;
  if (job.attempts > 1) line += ` · ${job.attempts}. deneme`;
  if (job.error) line += ` · ${job.error}`;
  return line;
}

const CHIP_CLASS: Record<string, string> = { done: "vp-job-done", failed: "vp-job-failed" };

export interface PrintJobsListProps {
  jobs: PrintJob[];
  devices: PrintDevice[];
  restaurantName: string;
  layout: ReceiptLayout;
  onRefresh(): void;
  onMessage(text: string): void;
}

export function PrintJobsList({ jobs, devices, restaurantName, layout, onRefresh, onMessage }: PrintJobsListProps) {
  const [preview, setPreview] = useState<{ sheet: OrderSheet; kitchen: boolean } | null>(null);

  const openPreview = async (job: PrintJob) => {
    let full: PrintJob;
    try {
      full = await getPrintJob(job.id);
    } catch {
      onMessage("Fiş içeriği alınamadı.");
      return;
    }
    const sheet = jobSheetFromPayload(full.payload);
    if (!sheet) {
      onMessage("Fiş içeriği okunamadı.");
      return;
    }
    setPreview({ sheet, kitchen: full.kind === "kitchen" });
  };

  const retry = async (job: PrintJob) => {
    try {
      await retryPrintJob(job.id);
      onRefresh();
    } catch (error) {
      onMessage(error instanceof Error ? error.message : "İş yeniden denenemedi.");
    }
  };

  return (
    <section className="vp-printer-section" aria-label="Son Yazdırma İşleri">
      <div className="vp-printer-section-head">
        <h3>Son Yazdırma İşleri</h3>
        <button type="button" className="vp-button" onClick={onRefresh}>
          Yenile
        </button>
      </div>
      {jobs.length === 0 ? (
        <p className="vp-printer-empty">Henüz yazdırma işi yok.</p>
      ) : (
        <ul className="vp-jobs">
          {jobs.map((job) => (
            <li className="vp-job" key={job.id}>
              <span className={`vp-job-chip ${CHIP_CLASS[job.status] ?? "vp-job-waiting"}`}>{statusLabel(job.status)}</span>
              <div className="vp-job-body">
                <div className="vp-job-title">
                  {job.title ?? eventLabel(job.event)} · {eventLabel(job.event)}
                </div>
                <div className="vp-job-detail">{jobDetail(job, devices)}</div>
              </div>
              <button type="button" className="vp-button" onClick={() => void openPreview(job)}>
                Önizleme
              </button>
              {job.status === "failed" ? (
                <button type="button" className="vp-button" onClick={() => void retry(job)}>
                  Tekrar dene
                </button>
              ) : null}
            </li>
          ))}
        </ul>
      )}
      {preview ? (
        <ReceiptPreview sheet={preview.sheet} restaurantName={restaurantName} layout={layout} kitchen={preview.kitchen} onClose={() => setPreview(null)} />
      ) : null}
    </section>
  );
}
