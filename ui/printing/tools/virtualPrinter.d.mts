export interface VirtualPrinterJob {
  number: number;
  bytes: Buffer;
  binPath: string;
  txtPath: string;
  pngPath: string | null;
  lines: string[];
  error: string | null;
}
export interface VirtualPrinter {
  host: string;
  port: number;
  outDir: string;
  jobs: VirtualPrinterJob[];
  waitForJobs(count: number, timeoutMs?: number): Promise<VirtualPrinterJob[]>;
  close(): Promise<void>;
}
export const MAX_JOB_BYTES: number;
export function startVirtualPrinter(options?: {
  host?: string;
  port?: number;
  outDir?: string;
  log?: (line: string) => void;
  idleMs?: number;
}): Promise<VirtualPrinter>;
