import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  JOIN_ACK_TIMEOUT_MS,
  subscribeRealtime,
  type RealtimeDeps,
  type RealtimeOptions,
  type RealtimeSocket,
} from "./realtime";

type Ack = (timeoutError: unknown, error: unknown, response: unknown) => void;

class FakeSocket implements RealtimeSocket {
  connected = false;
  active = true;
  listeners = new Map<string, Set<(...args: unknown[]) => void>>();
  joins: { event: string; payload: unknown; timeout: number; ack: Ack }[] = [];
  disconnected = false;
  connectCalls = 0;

  constructor(readonly options: RealtimeOptions) {}
  on(event: string, listener: (...args: unknown[]) => void) {
    if (!this.listeners.has(event)) this.listeners.set(event, new Set());
    this.listeners.get(event)!.add(listener);
  }
  off(event: string, listener: (...args: unknown[]) => void) {
    this.listeners.get(event)?.delete(listener);
  }
  timeout(ms: number) {
    return { emit: (event: string, payload: unknown, ack: Ack) => void this.joins.push({ event, payload, timeout: ms, ack }) };
  }
  connect() {
    this.connectCalls += 1;
  }
  disconnect() {
    this.disconnected = true;
    this.connected = false;
  }
  fire(event: string) {
    if (event === "connect") this.connected = true;
    for (const listener of this.listeners.get(event) ?? []) listener();
  }
  listenerCount() {
    let n = 0;
    for (const set of this.listeners.values()) n += set.size;
    return n;
  }
}

function setup(tokens: (string | null | Error)[] = ["t1"]) {
  const sockets: FakeSocket[] = [];
  const fetchToken = vi.fn(async () => {
    const next = tokens.length > 1 ? tokens.shift()! : tokens[0];
    if (next instanceof Error) throw next;
    return next;
  });
  const deps: RealtimeDeps = {
    fetchToken,
    origin: () => "http://127.0.0.1:3001",
    connect: (_origin, options) => {
      const socket = new FakeSocket(options);
      sockets.push(socket);
      return socket;
    },
  };
  return { sockets, fetchToken, deps };
}

// Lets the token promise settle.
const settle = () => vi.advanceTimersByTimeAsync(0);

describe("subscribeRealtime", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("connects with the Part's options and the token in auth", async () => {
    const { sockets, deps } = setup(["t1"]);
    subscribeRealtime("r1", "tables", false, () => {}, deps);
    await settle();
    expect(sockets).toHaveLength(1);
    const options = sockets[0].options;
    expect(options).toMatchObject({
      path: "/socket.io",
      withCredentials: true,
      transports: ["polling", "websocket"],
      reconnection: true,
      reconnectionAttempts: Infinity,
      reconnectionDelay: 1000,
      reconnectionDelayMax: 8000,
    });
    const auth = options.auth as (send: (a: unknown) => void) => void;
    const sent = vi.fn();
    auth(sent);
    expect(sent).toHaveBeenCalledWith({ token: "t1" });
  });

  it.each([
    ["disabled", "r1", true, ["t1"]],
    ["no restaurant", "  ", false, ["t1"]],
    ["no token", "r1", false, [null]],
    ["failed token request", "r1", false, [new Error("network")]],
  ] as const)("opens no connection when %s", async (_name, restaurant, disabled, tokens) => {
    const { sockets, deps } = setup([...tokens]);
    subscribeRealtime(restaurant, "packages", disabled, () => {}, deps);
    await settle();
    expect(sockets).toHaveLength(0);
  });

  it("joins 150 ms after the last connect and reloads once on a positive ack", async () => {
    const { sockets, deps } = setup();
    const handler = vi.fn();
    subscribeRealtime("r1", "print", false, handler, deps);
    await settle();
    const socket = sockets[0];
    socket.fire("connect");
    await vi.advanceTimersByTimeAsync(100);
    socket.fire("connect"); // quick repeats collapse into one join
    await vi.advanceTimersByTimeAsync(149);
    expect(socket.joins).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(socket.joins).toEqual([
      expect.objectContaining({ event: "print:join", payload: { restaurantAccountId: "r1" }, timeout: JOIN_ACK_TIMEOUT_MS }),
    ]);
    socket.joins[0].ack(null, "", { joined: true });
    expect(handler).toHaveBeenCalledTimes(1);
  });

  it.each([
    ["a time-out", [new Error("operation has timed out"), undefined, undefined]],
    ["a refusal", [null, "Bu işletmeye erişim yetkiniz yok.", { joined: false }]],
    ["joined false without error", [null, "", { joined: false }]],
  ] as const)("does not reload after %s", async (_name, ackArgs) => {
    const { sockets, deps } = setup();
    const handler = vi.fn();
    subscribeRealtime("r1", "tables", false, handler, deps);
    await settle();
    sockets[0].fire("connect");
    await vi.advanceTimersByTimeAsync(150);
    const [timeoutError, error, response] = ackArgs;
    sockets[0].joins[0].ack(timeoutError, error, response);
    expect(handler).not.toHaveBeenCalled();
  });

  it("calls the latest handler for every change signal", async () => {
    const { sockets, deps } = setup();
    const first = vi.fn();
    const second = vi.fn();
    const subscription = subscribeRealtime("r1", "callerid", false, first, deps);
    await settle();
    sockets[0].fire("callerid:changed");
    subscription.setHandler(second);
    sockets[0].fire("callerid:changed");
    sockets[0].fire("callerid:changed");
    sockets[0].fire("tables:changed");
    expect(first).toHaveBeenCalledTimes(1);
    expect(second).toHaveBeenCalledTimes(2);
    expect(sockets).toHaveLength(1);
  });

  it("makes late callbacks of an ended subscription harmless", async () => {
    const { sockets, deps } = setup();
    const handler = vi.fn();
    const subscription = subscribeRealtime("r1", "tables", false, handler, deps);
    await settle();
    const socket = sockets[0];
    socket.fire("connect");
    await vi.advanceTimersByTimeAsync(150);
    subscription.end();
    socket.joins[0].ack(null, "", { joined: true });
    socket.fire("tables:changed");
    expect(handler).not.toHaveBeenCalled();
    expect(socket.disconnected).toBe(true);
    expect(socket.listenerCount()).toBe(0);

    // Ended while the token was still on its way: no connection at all.
    const late = setup();
    const pending = subscribeRealtime("r1", "tables", false, handler, late.deps);
    pending.end();
    await settle();
    expect(late.sockets).toHaveLength(0);

    // Ended while the join timer was pending: no join.
    const timed = setup();
    const third = subscribeRealtime("r1", "tables", false, handler, timed.deps);
    await settle();
    timed.sockets[0].fire("connect");
    third.end();
    await vi.advanceTimersByTimeAsync(200);
    expect(timed.sockets[0].joins).toHaveLength(0);
  });

  it("rejoins and catches up after a reconnection, with a fresh token for the handshake", async () => {
    const { sockets, deps, fetchToken } = setup(["t1", "t2"]);
    const handler = vi.fn();
    subscribeRealtime("r1", "packages", false, handler, deps);
    await settle();
    const socket = sockets[0];
    const auth = socket.options.auth as (send: (a: unknown) => void) => void;
    auth(() => {}); // first handshake uses the token fetched at start
    socket.fire("connect");
    await vi.advanceTimersByTimeAsync(150);
    socket.joins[0].ack(null, "", { joined: true });

    socket.connected = false; // dropped; the client reconnects by itself
    const sent = vi.fn();
    auth(sent);
    await settle();
    expect(fetchToken).toHaveBeenCalledTimes(2);
    expect(sent).toHaveBeenCalledWith({ token: "t2" });
    socket.fire("connect");
    await vi.advanceTimersByTimeAsync(150);
    expect(socket.joins).toHaveLength(2);
    socket.joins[1].ack(null, "", { joined: true });
    expect(handler).toHaveBeenCalledTimes(2);
  });

  it("tries again after the server refused the handshake", async () => {
    const { sockets, deps } = setup();
    subscribeRealtime("r1", "tables", false, () => {}, deps);
    await settle();
    const socket = sockets[0];
    socket.fire("connect_error"); // still active: the client retries itself
    await vi.advanceTimersByTimeAsync(10_000);
    expect(socket.connectCalls).toBe(0);
    socket.active = false;
    socket.fire("connect_error");
    await vi.advanceTimersByTimeAsync(1000);
    expect(socket.connectCalls).toBe(1);
    socket.fire("connect_error");
    await vi.advanceTimersByTimeAsync(1999);
    expect(socket.connectCalls).toBe(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(socket.connectCalls).toBe(2);
  });
});
