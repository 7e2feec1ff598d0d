// Types of the support module for the TypeScript tests that start the real server.
import type { ChildProcess } from "node:child_process";

export const root: string;
export const serverBinary: string;

export interface StartedServer {
  origin: string;
  port: number;
  child: ChildProcess & { log(): string };
  /** Runs `velmor-server <args>` on the same database; fails the test on a non-zero exit. */
  cli(args: string[], env?: Record<string, string>): string;
  stop(): Promise<void>;
}

export function startServer(options: { databaseUrl: string; port?: number; env?: Record<string, string> }): Promise<StartedServer>;
