import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { OnlineMonitor } from "./online";
import {
  discardFailedEntry,
  enqueueOperation,
  flushOutbox,
  GAVE_UP_TEXT,
  holdOutboxForSwitch,
  MAX_STATE_CHARS,
  onOperationSent,
  outboxSummary,
  readOutbox,
  resetOutboxMemory,
  retryFailedEntry,
  sendOrQueue,
  setCurrentScope,
  FULL_TEXT,
  type OutboxKind,
} from "./outbox";
import { scopeKey, SCOPE_KEYS } from "./storage";

const A = { restaurantId: "rA", branchId: "b1" };
const B = { restaurantId: "rB", branchId: null };

interface Sent {
  at: number;
  path: string;
  body: Record<string, unknown>;
}

/** Answers each request id with the next status of its script (the last one repeats); 200 when unscripted. */
function serve(scripts: Record<string, Array<number | "fail" | "timeout">>) {
  const sent: Sent[] = [];
  const used: Record<string, number> = {};
  vi.stubGlobal(
    "fetch",
    vi.fn(async (url: string, init: RequestInit = {}) => {
      const path = new URL(url).pathname;
      if (path === "/auth/business/refresh") return new Response("", { status: 401 });
      const body = JSON.parse(String(init.body)) as Record<string, unknown>;
      sent.push({ at: Date.now(), path, body });
      const script = scripts[String(body.requestId)] ?? [200];
      const i = Math.min(used[String(body.requestId)] ?? 0, script.length - 1);
      used[String(body.requestId)] = i + 1;
      const step = script[i];
      if (step === "fail") throw new TypeError("Failed to fetch");
      if (step === "timeout")
        return new Promise<Response>((_, reject) =>
          init.signal?.addEventListener("abort", () => reject(new DOMException("aborted", "AbortError"))),
        );
      const answer = step < 300 ? { session: null, operatorName: "Ayşe", alerts: [`uyarı ${body.requestId}`] } : { message: `red ${body.requestId}` };
      return new Response(JSON.stringify(answer), { status: step });
    }),
  );
  return sent;
}

const entry = (id: string, occurredAt = "2026-12-16T10:00:00.000Z", kind: OutboxKind = "cash.movement") => ({
  id,
  kind,
  body: { direction: "OUT", amount: "40.00", requestId: "caller's" },
  occurredAt,
});

/** Lets the loop and its back-off timers run for `ms` of fake time. */
async function run(ms: number) {
  await vi.advanceTimersByTimeAsync(ms);
}

beforeEach(() => {
  vi.useFakeTimers({ now: new Date("2026-12-16T10:00:00.000Z") });
  localStorage.clear();
  resetOutboxMemory();
  OnlineMonitor.setOnline(true);
  setCurrentScope(A);
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  OnlineMonitor.setOnline(true);
  OnlineMonitor.dispose();
});

describe("outbox send loop", () => {
  it.each([
    { name: "503 three times, then sent", head: [503, 503, 503, 200], headSends: [0, 2000, 6000, 14000], result: "sent", nextAt: 14000 },
    { name: "400 fails at once, the next is sent", head: [400], headSends: [0], result: "failed", error: "red h", nextAt: 0 },
    { name: "500 twenty times gives up", head: [500], headSends: 20, result: "failed", error: GAVE_UP_TEXT },
    { name: "503 a hundred times stays", head: [503], headSends: 100, result: "pending" },
    { name: "401 (refresh refused) stays", head: [401], headSends: 30, result: "pending" },
    { name: "no answer stays", head: ["fail"], headSends: 30, result: "pending" },
  ] as const)("$name", async ({ head, headSends, result, ...rest }) => {
    const sent = serve({ h: [...head] });
    enqueueOperation(A, entry("h"));
    enqueueOperation(A, entry("n", "2026-12-16T10:01:00.000Z"));
    void flushOutbox(A);
    const sendsWanted = typeof headSends === "number" ? headSends : headSends.length;
    for (let i = 0; i < sendsWanted + 2 && sent.filter((s) => s.body.requestId === "h").length < sendsWanted; i++) await run(30_000);
    // A give-up ends with the retry's back-off; the next entry follows it.
    await run(result === "pending" ? 0 : 30_000);

    const headTimes = sent.filter((s) => s.body.requestId === "h").map((s) => s.at - Date.parse("2026-12-16T10:00:00.000Z"));
    if (typeof headSends === "number") expect(headTimes).toHaveLength(headSends);
    else expect(headTimes).toEqual(headSends);
    const next = sent.filter((s) => s.body.requestId === "n");
    const state = readOutbox(A);
    if (result === "pending") {
      expect(state.pending.map((e) => e.id)).toEqual(["h", "n"]);
      expect(next).toHaveLength(0);
    } else {
      expect(next.map((s) => s.at - Date.parse("2026-12-16T10:00:00.000Z"))).toEqual(["nextAt" in rest ? rest.nextAt : expect.any(Number)]);
      expect(state.pending).toEqual([]);
      if (result === "failed") expect(state.failed.map((e) => [e.id, e.error])).toEqual([["h", "error" in rest ? rest.error : ""]]);
    }
  });

  it("replays the caller's body with the entry's id, time and the replay mark, and tells the sent listeners", async () => {
    const sent = serve({});
    const heard: unknown[] = [];
    const stop = onOperationSent((scope, kind, answer) => heard.push([scope, kind, answer]));
    enqueueOperation(A, entry("e1"));
    await flushOutbox(A);
    stop();
    expect(sent).toEqual([
      {
        at: expect.any(Number),
        path: "/auth/business/cash/movements",
        body: { direction: "OUT", amount: "40.00", requestId: "e1", occurredAt: "2026-12-16T10:00:00.000Z", offlineReplay: true },
      },
    ]);
    expect(heard).toEqual([[A, "cash.movement", { session: null, operatorName: "Ayşe", alerts: ["uyarı e1"] }]]);
    expect(outboxSummary(A).alerts).toEqual(["uyarı e1"]);
  });

  it("puts a retried older entry back at the head and keeps an already failed id failed", async () => {
    const sent = serve({ old: [400, 200], p1: [503], p2: [503] });
    enqueueOperation(A, entry("old", "2026-12-16T09:00:00.000Z"));
    await flushOutbox(A);
    expect(readOutbox(A).failed.map((e) => e.id)).toEqual(["old"]);
    enqueueOperation(A, entry("old"));
    expect(readOutbox(A).pending).toEqual([]);

    enqueueOperation(A, entry("p1", "2026-12-16T09:30:00.000Z"));
    enqueueOperation(A, entry("p2", "2026-12-16T09:40:00.000Z"));
    await flushOutbox(A);
    sent.length = 0;
    await run(2000);
    retryFailedEntry(A, "old");
    expect(readOutbox(A).pending.map((e) => [e.id, e.attempts, e.serverErrors, e.error])).toEqual([
      ["old", 0, 0, undefined],
      ["p1", 2, 0, undefined],
      ["p2", 0, 0, undefined],
    ]);
    await run(0);
    expect(sent.map((s) => s.body.requestId)).toEqual(["p1", "old", "p1"]);
  });

  it("refuses an entry that would make the stored state too long and keeps the old state", () => {
    const big = { ...entry("big"), body: { note: "x".repeat(MAX_STATE_CHARS) } };
    enqueueOperation(A, entry("small"));
    const before = localStorage.getItem(scopeKey(SCOPE_KEYS.outbox, A));
    expect(enqueueOperation(A, big)).toEqual({ ok: false, reason: "full" });
    expect(readOutbox(A).pending.map((e) => e.id)).toEqual(["small"]);
    expect(localStorage.getItem(scopeKey(SCOPE_KEYS.outbox, A))).toBe(before);
  });

  it("keeps only sound entries of a damaged stored state", () => {
    localStorage.setItem(
      scopeKey(SCOPE_KEYS.outbox, A),
      JSON.stringify({
        pending: [entry("ok"), { ...entry("bad-kind"), kind: "sale" }, { ...entry("bad-time"), occurredAt: "dün" }, { ...entry("neg"), attempts: -3, serverErrors: 2.7 }],
        failed: [{ ...entry("f") }],
        alerts: ["a", 5, "b"],
      }),
    );
    const state = readOutbox(A);
    expect(state.pending.map((e) => [e.id, e.attempts, e.serverErrors])).toEqual([["ok", 0, 0], ["neg", 0, 2]]);
    expect(state.failed.map((e) => e.error)).toEqual(["İşlem tamamlanamadı."]);
    expect(state.alerts).toEqual(["a", "b"]);
  });
});

describe("outbox and the scope", () => {
  it("never sends another restaurant's entry: a scope change stops the loop and its back-off timer", async () => {
    const sent = serve({ a1: [503, 200] });
    enqueueOperation(A, entry("a1"));
    await flushOutbox(A);
    expect(sent).toHaveLength(1);
    setCurrentScope(B);
    await run(120_000);
    await flushOutbox(A);
    expect(sent).toHaveLength(1);
    expect(readOutbox(A).pending.map((e) => e.id)).toEqual(["a1"]);

    setCurrentScope(A);
    await flushOutbox(A);
    expect(sent.map((s) => s.body.requestId)).toEqual(["a1", "a1"]);
    expect(readOutbox(A).pending).toEqual([]);
  });

  it("lets a selection change wait for the send in flight, and the loop stops behind it", async () => {
    let answer: (r: Response) => void = () => {};
    const sent: string[] = [];
    vi.stubGlobal(
      "fetch",
      vi.fn((_url: string, init: RequestInit) => {
        sent.push(String(JSON.parse(String(init.body)).requestId));
        return new Promise<Response>((resolve) => (answer = resolve));
      }),
    );
    enqueueOperation(A, entry("a1"));
    enqueueOperation(A, entry("a2", "2026-12-16T10:05:00.000Z"));
    void flushOutbox(A);
    await run(0);
    let switched = false;
    const held = holdOutboxForSwitch().then(() => (switched = true));
    await run(0);
    expect(switched).toBe(false);
    answer(new Response("{}", { status: 200 }));
    await held;
    await run(60_000);
    expect(sent).toEqual(["a1"]);
    expect(readOutbox(A).pending.map((e) => e.id)).toEqual(["a2"]);
  });
});

describe("sendOrQueue", () => {
  const refuse = vi.fn(() => "Bu tutar için yönetici onayı gerekir. İnternet bağlantısı gelince tekrar deneyin.");
  beforeEach(() => refuse.mockClear());

  it.each([
    { name: "a time-out may have booked it: queued under the same id without the offline refusal", direct: "timeout", queued: true, checked: false },
    { name: "a gateway status: queued without the refusal", direct: 503, queued: true, checked: false },
    { name: "no connection at all: the offline refusal applies", direct: "fail", queued: false, checked: true },
  ] as const)("$name", async ({ direct, queued, checked }) => {
    serve({ op1: [direct, 503] });
    const outcome = sendOrQueue({ kind: "cash.movement", body: { direction: "OUT", amount: "900.00" }, requestId: "op1", offlineCheck: refuse });
    const settled = outcome.then(
      (value) => ({ value }),
      (error: Error) => ({ error: error.message }),
    );
    await run(10_000);
    const result = await settled;
    expect(refuse).toHaveBeenCalledTimes(checked ? 1 : 0);
    if (queued) {
      expect(result).toEqual({ value: { queued: true, scope: A } });
      expect(readOutbox(A).pending.map((e) => [e.id, e.body])).toEqual([["op1", { direction: "OUT", amount: "900.00" }]]);
    } else {
      expect(result).toEqual({ error: refuse() });
      expect(readOutbox(A).pending).toEqual([]);
    }
  });

  it("queues behind waiting entries without a direct call, and gives the answer of a direct call", async () => {
    const sent = serve({ w: [503] });
    expect(await sendOrQueue({ kind: "cash.open", body: { openingAmount: "250.00" }, requestId: "d1", offlineCheck: refuse })).toEqual({
      queued: false,
      answer: { session: null, operatorName: "Ayşe", alerts: ["uyarı d1"] },
    });
    enqueueOperation(A, entry("w"));
    await flushOutbox(A);
    const result = await sendOrQueue({ kind: "collect", body: { kind: "SALE" }, requestId: "c1", offlineCheck: () => null });
    expect(result).toEqual({ queued: true, scope: A });
    expect(sent.map((s) => s.body.requestId)).toEqual(["d1", "w"]);
    expect(sent[0].body).toEqual({ openingAmount: "250.00", requestId: "d1" });
    expect(readOutbox(A).pending.map((e) => e.id)).toEqual(["w", "c1"]);
  });

  it("says the device is full when the entry cannot be stored", async () => {
    serve({ big: ["fail"] });
    await expect(
      sendOrQueue({ kind: "collect", body: { note: "x".repeat(MAX_STATE_CHARS) }, requestId: "big", offlineCheck: () => null }),
    ).rejects.toThrow(FULL_TEXT);
  });
});

describe("two pages of one device", () => {
  const key = scopeKey(SCOPE_KEYS.outbox, A);
  const stored = () => JSON.parse(localStorage.getItem(key)!) as { pending: Array<{ id: string }>; failed: Array<{ id: string }> };

  it("takes in what the other page stored before writing, keeps its own removals, and follows the storage event", async () => {
    serve({ mine: [400] });
    enqueueOperation(A, entry("mine", "2026-12-16T09:00:00.000Z"));
    await flushOutbox(A);
    expect(readOutbox(A).failed.map((e) => e.id)).toEqual(["mine"]);

    // The other page read the state before our entry failed, queued a sale, and wrote.
    const other = { pending: [entry("mine", "2026-12-16T09:00:00.000Z"), entry("theirs", "2026-12-16T09:30:00.000Z")], failed: [], alerts: [] };
    localStorage.setItem(key, JSON.stringify(other));
    window.dispatchEvent(new StorageEvent("storage", { key, newValue: localStorage.getItem(key) }));
    expect(outboxSummary(A).pending).toBe(1);

    discardFailedEntry(A, "mine");
    serve({ theirs: [503] });
    enqueueOperation(A, entry("cash-in", "2026-12-16T09:45:00.000Z"));
    expect(stored().pending.map((e) => e.id)).toEqual(["theirs", "cash-in"]);
    expect(stored().failed).toEqual([]);

    // The other page sent "theirs": our next write does not bring it back.
    const now = stored();
    localStorage.setItem(key, JSON.stringify({ ...now, pending: now.pending.filter((e) => e.id !== "theirs") }));
    enqueueOperation(A, entry("later", "2026-12-16T09:50:00.000Z"));
    expect(stored().pending.map((e) => e.id)).toEqual(["cash-in", "later"]);
  });
});
