// Realtime channel: change signals per restaurant and area over Socket.IO.
// The channel carries no data; a signal only makes the feature reload through
// its normal REST call, and every feature also polls on its own, so a missed
// signal never loses anything.
import { useEffect, useRef } from "react";
import { io, type ManagerOptions, type SocketOptions } from "socket.io-client";
import { answerJson, apiRequest } from "./api";
import { apiOrigin } from "./origin";

export type RealtimeArea = "packages" | "print" | "tables" | "callerid";
export type RealtimeHandler = () => void;

export const REALTIME_ACCESS_PATH = "/auth/business/realtime/access";
export const JOIN_DELAY_MS = 150;
export const JOIN_ACK_TIMEOUT_MS = 8000;
const FIRST_RETRY_MS = 1000;
const LAST_RETRY_MS = 8000;

/** The part of a socket.io-client socket this module uses. */
export interface RealtimeSocket {
  readonly connected: boolean;
  /** False after the server refused the handshake: the client then stops trying on its own. */
  readonly active: boolean;
  on(event: string, listener: (...args: unknown[]) => void): unknown;
  off(event: string, listener: (...args: unknown[]) => void): unknown;
  timeout(ms: number): {
    emit(event: string, payload: unknown, ack: (timeoutError: unknown, error: unknown, response: unknown) => void): unknown;
  };
  connect(): unknown;
  disconnect(): unknown;
}

export type RealtimeOptions = Partial<ManagerOptions & SocketOptions>;

export interface RealtimeDeps {
  fetchToken: () => Promise<string | null>;
  connect: (origin: string, options: RealtimeOptions) => RealtimeSocket;
  origin: () => string;
}

/** The realtime access token, trimmed; null for a non-2xx answer or an empty token. A transport failure throws. */
export async function fetchRealtimeToken(): Promise<string | null> {
  const answer = await apiRequest(REALTIME_ACCESS_PATH);
  if (!answer.ok) return null;
  const body = answerJson(answer);
  const token = typeof body === "object" && body !== null ? (body as Record<string, unknown>).accessToken : undefined;
  if (typeof token !== "string") return null;
  const trimmed = token.trim();
  return trimmed === "" ? null : trimmed;
}

const defaultDeps: RealtimeDeps = {
  fetchToken: fetchRealtimeToken,
  connect: (origin, options) => io(origin, options) as unknown as RealtimeSocket,
  origin: apiOrigin,
};

export interface RealtimeSubscription {
  /** Replaces the change handler without reconnecting. */
  setHandler(handler: RealtimeHandler): void;
  end(): void;
}

function isJoined(response: unknown): boolean {
  return typeof response === "object" && response !== null && (response as Record<string, unknown>).joined === true;
}

/**
 * Keeps one connection that joins the restaurant's room of the area after every
 * connect and calls the handler on each change signal and once after each
 * successful join (to catch up on what was missed while disconnected).
 */
export function subscribeRealtime(
  restaurantId: string,
  area: RealtimeArea,
  disabled: boolean,
  handler: RealtimeHandler,
  deps: RealtimeDeps = defaultDeps,
): RealtimeSubscription {
  let current = handler;
  let active = false;
  let socket: RealtimeSocket | null = null;
  let joinTimer: ReturnType<typeof setTimeout> | null = null;
  let retryTimer: ReturnType<typeof setTimeout> | null = null;
  let retryDelay = FIRST_RETRY_MS;

  const clearJoinTimer = () => {
    if (joinTimer !== null) clearTimeout(joinTimer);
    joinTimer = null;
  };

  const join = () => {
    joinTimer = null;
    const s = socket;
    if (!active || !s || !s.connected) return;
    s.timeout(JOIN_ACK_TIMEOUT_MS).emit(`${area}:join`, { restaurantAccountId: restaurantId }, (timeoutError, error, response) => {
      if (!active || timeoutError || error || !isJoined(response)) return;
      current();
    });
  };

  const onConnect = () => {
    retryDelay = FIRST_RETRY_MS;
    clearJoinTimer();
    joinTimer = setTimeout(join, JOIN_DELAY_MS);
  };

  const onChanged = () => {
    if (active) current();
  };

  // A refused handshake (for example a token that expired on a slow link) is
  // not retried by the client itself; try again with a fresh token.
  const onConnectError = () => {
    const s = socket;
    if (!active || !s || s.active || retryTimer !== null) return;
    retryTimer = setTimeout(() => {
      retryTimer = null;
      if (active) s.connect();
    }, retryDelay);
    retryDelay = Math.min(retryDelay * 2, LAST_RETRY_MS);
  };

  const start = async () => {
    let token: string | null;
    try {
      token = await deps.fetchToken();
    } catch {
      token = null;
    }
    if (!active || !token) return;
    let latest = token;
    let first = true;
    const s = deps.connect(deps.origin(), {
      path: "/socket.io",
      withCredentials: true,
      transports: ["polling", "websocket"],
      reconnection: true,
      reconnectionAttempts: Infinity,
      reconnectionDelay: FIRST_RETRY_MS,
      reconnectionDelayMax: LAST_RETRY_MS,
      // Called before every handshake: the first uses the token just fetched,
      // every later attempt fetches a fresh one (the old one may have expired).
      auth: (send: (auth: { token: string }) => void) => {
        if (first) {
          first = false;
          send({ token: latest });
          return;
        }
        deps
          .fetchToken()
          .then((fresh) => {
            if (fresh) latest = fresh;
          })
          .catch(() => undefined)
          .finally(() => send({ token: latest }));
      },
    });
    socket = s;
    s.on("connect", onConnect);
    s.on(`${area}:changed`, onChanged);
    s.on("connect_error", onConnectError);
  };

  const subscription: RealtimeSubscription = {
    setHandler(next) {
      current = next;
    },
    end() {
      active = false;
      clearJoinTimer();
      if (retryTimer !== null) clearTimeout(retryTimer);
      retryTimer = null;
      const s = socket;
      socket = null;
      if (!s) return;
      s.off("connect", onConnect);
      s.off(`${area}:changed`, onChanged);
      s.off("connect_error", onConnectError);
      s.disconnect();
    },
  };

  if (disabled || restaurantId.trim() === "") return subscription;
  active = true;
  void start();
  return subscription;
}

/** Subscribes while the component lives; a new restaurant, area or disabled flag starts a new subscription. */
export function useRealtime(restaurantId: string, area: RealtimeArea, disabled: boolean, handler: RealtimeHandler): void {
  const latest = useRef(handler);
  useEffect(() => {
    latest.current = handler;
  }, [handler]);
  useEffect(() => {
    const subscription = subscribeRealtime(restaurantId, area, disabled, () => latest.current());
    return () => subscription.end();
  }, [restaurantId, area, disabled]);
}

/** The delivery order board and courier dispatch pass their hidden flag. */
export function usePackagesRealtime(restaurantId: string, disabled: boolean, handler: RealtimeHandler): void {
  useRealtime(restaurantId, "packages", disabled, handler);
}

export function usePrintRealtime(restaurantId: string, handler: RealtimeHandler): void {
  useRealtime(restaurantId, "print", false, handler);
}

export function useTablesRealtime(restaurantId: string, handler: RealtimeHandler): void {
  useRealtime(restaurantId, "tables", false, handler);
}

export function useCallerIdRealtime(restaurantId: string, handler: RealtimeHandler): void {
  useRealtime(restaurantId, "callerid", false, handler);
}
