// An in-memory stand-in for the table endpoints, for unit tests of the sync store:
// one layout revision and one revision per table, changes only on the matching revision,
// 409 with the server's copies and nothing of a conflicting batch applied.

import { NetworkFailure, type ApiAnswer, type RequestOptions } from "../core/api";
import type { TableSyncEnv } from "./tableSync";

interface Row {
  revision: number;
  ticket: unknown;
  writeId: string | null;
}

function answer(status: number, body: unknown): ApiAnswer {
  return { status, ok: status >= 200 && status < 300, headers: new Headers(), text: JSON.stringify(body) };
}

export class TestTableServer {
  layout = { revision: 0, zones: [] as unknown[] };
  rows = new Map<string, Row>();
  requests: Array<{ method: string; path: string; body: unknown }> = [];

  handle(path: string, options: RequestOptions): ApiAnswer {
    const method = options.method ?? "GET";
    const body = options.body === undefined ? undefined : (JSON.parse(options.body) as Record<string, unknown>);
    this.requests.push({ method, path, body });
    if (method === "GET" && path === "/auth/business/tables") {
      const tickets = [...this.rows].map(([tableId, row]) => ({ tableId, revision: row.revision, ticket: row.ticket, writeId: row.writeId }));
      return answer(200, { tickets, layout: this.layout });
    }
    if (method === "PUT" && path === "/auth/business/tables/layout") {
      if (body?.revision !== this.layout.revision) return answer(409, this.layout);
      this.layout = { revision: this.layout.revision + 1, zones: body.zones as unknown[] };
      return answer(200, { revision: this.layout.revision });
    }
    if (method === "POST" && path === "/auth/business/tables/tickets") {
      const changes = body?.changes as Array<{ tableId: string; baseRevision: number; ticket: unknown; writeId?: string }>;
      const conflicts = changes
        .filter((change) => change.baseRevision !== (this.rows.get(change.tableId)?.revision ?? 0))
        .map((change) => ({ tableId: change.tableId, ...(this.rows.get(change.tableId) as Row) }));
      if (conflicts.length > 0) return answer(409, { conflicts });
      const applied = changes.map((change) => {
        const revision = (this.rows.get(change.tableId)?.revision ?? 0) + 1;
        this.rows.set(change.tableId, { revision, ticket: change.ticket, writeId: change.writeId ?? null });
        return { tableId: change.tableId, revision };
      });
      return answer(200, { applied });
    }
    return answer(404, { message: "Bulunamadı." });
  }
}

/**
 * One simulated device: its own storage, a fixed clock and two switches on its link.
 * Subclasses say how a request reaches their server.
 */
export abstract class SimulatedDevice implements TableSyncEnv {
  storage = new Map<string, string>();
  /** No connection: every request fails before reaching the server. */
  offline = false;
  /** The server handles the next requests but their answers never arrive. */
  loseAnswers = false;
  clock = "2026-12-15T12:00:00.000Z";

  protected abstract reach(path: string, options: RequestOptions): Promise<ApiAnswer>;

  async request(path: string, options: RequestOptions): Promise<ApiAnswer> {
    // An answer never comes back in the same turn as the call.
    await Promise.resolve();
    if (this.offline) throw new NetworkFailure("transport");
    const result = await this.reach(path, options);
    if (this.loseAnswers) throw new NetworkFailure("timeout");
    return result;
  }

  readText(key: string): string | null {
    return this.storage.get(key) ?? null;
  }

  writeJson(key: string, value: unknown): void {
    this.storage.set(key, JSON.stringify(value));
  }

  now(): string {
    return this.clock;
  }
}

/** A simulated device on the in-memory server. */
export class TestDevice extends SimulatedDevice {
  constructor(private readonly server: TestTableServer) {
    super();
  }

  protected async reach(path: string, options: RequestOptions): Promise<ApiAnswer> {
    return this.server.handle(path, options);
  }
}
