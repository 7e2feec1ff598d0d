// The API client: one origin, login cookies on every call, one refresh on 401,
// and the error conventions every feature call builds on.
import { OnlineMonitor, isGatewayStatus } from "./online";
import { apiOrigin } from "./origin";

export interface RequestOptions {
  method?: string;
  /** JSON text. */
  body?: string;
  headers?: Record<string, string>;
  signal?: AbortSignal;
  /** Aborts the wait for the answer's headers after this many milliseconds (only when no signal is given). */
  timeoutMs?: number;
}

/** A server answer, body already read as text. */
export interface ApiAnswer {
  status: number;
  ok: boolean;
  headers: Headers;
  text: string;
}

export const REFRESH_PATH = "/auth/business/refresh";

/** Header of the owner's operator token (see setOperatorToken). */
export const OPERATOR_HEADER = "x-velmor-operator";

let operatorToken: string | null = null;

/**
 * While an owner-only screen is unlocked with the owner's PIN, every call carries the
 * operator token of that unlock, so the server lets the owner's changes through on a
 * computer logged in with another account. null ends it.
 */
export function setOperatorToken(token: string | null): void {
  operatorToken = token;
}

/** The server could not be reached through its gateway (502, 503, 504). */
export class ServerUnreachableError extends Error {
  constructor() {
    super("Sunucuya ulaşılamıyor.");
    this.name = "ServerUnreachableError";
  }
}

/**
 * The request got no answer. "transport": the connection failed, almost always before the
 * request reached the server; "timeout": our own time-out fired; "cut": the answer broke off
 * while it was read. After the last two the server may well have done what was asked.
 */
export class NetworkFailure extends Error {
  constructor(readonly kind: "transport" | "timeout" | "cut") {
    super("Sunucuya ulaşılamadı.");
    this.name = "NetworkFailure";
  }
}

/** Whether a failed write may still have been carried out on the server. */
export function mayHaveArrived(error: unknown): boolean {
  return !(error instanceof NetworkFailure && error.kind === "transport");
}

/** A failed call with the Turkish text to show and the status that caused it. */
export class ApiError extends Error {
  constructor(
    message: string,
    readonly status: number,
  ) {
    super(message);
    this.name = "ApiError";
  }
}

export const SESSION_CLOSED_TEXT = "Oturum kapandı. Yeniden giriş yapın.";
export const UNREACHABLE_TEXT = "Sunucuya ulaşılamadı.";

function isAbort(error: unknown): boolean {
  return error instanceof Error && (error.name === "AbortError" || error.name === "TimeoutError");
}

/** True when the request never got a usable answer: transport failure, abort, time-out or a gateway status. */
export function isNetworkFailure(error: unknown): boolean {
  return error instanceof NetworkFailure || error instanceof ServerUnreachableError || isAbort(error);
}

/** One request to the back end; error statuses are answers, not failures. */
export async function rawRequest(path: string, options: RequestOptions = {}): Promise<ApiAnswer> {
  let signal = options.signal;
  let timer: ReturnType<typeof setTimeout> | null = null;
  let timedOut = false;
  if (options.timeoutMs !== undefined && !signal) {
    const controller = new AbortController();
    signal = controller.signal;
    timer = setTimeout(() => {
      timedOut = true;
      controller.abort();
    }, options.timeoutMs);
  }
  let response: Response;
  try {
    response = await fetch(apiOrigin() + path, {
      method: options.method ?? "GET",
      body: options.body,
      credentials: "include",
      headers: {
        "content-type": "application/json",
        "x-velmor-pos": "1",
        ...(operatorToken ? { [OPERATOR_HEADER]: operatorToken } : {}),
        ...options.headers,
      },
      signal,
    });
  } catch (error) {
    if (timer !== null) clearTimeout(timer);
    if (timedOut) {
      OnlineMonitor.setOnline(false);
      throw new NetworkFailure("timeout");
    }
    // A caller that cancels its own request (a closing screen) says nothing about the network.
    if (isAbort(error) && options.signal?.aborted) throw error;
    OnlineMonitor.setOnline(false);
    throw new NetworkFailure("transport");
  }
  if (timer !== null) clearTimeout(timer);
  OnlineMonitor.setOnline(!isGatewayStatus(response.status));
  let text: string;
  try {
    text = await response.text();
  } catch (error) {
    if (isAbort(error) && options.signal?.aborted) throw error;
    throw new NetworkFailure("cut");
  }
  return { status: response.status, ok: response.ok, headers: response.headers, text };
}

/** Like rawRequest, but a 401 refreshes the login once and repeats the call. */
export async function apiRequest(path: string, options: RequestOptions = {}): Promise<ApiAnswer> {
  const first = await rawRequest(path, options);
  if (first.status !== 401 || path === REFRESH_PATH) return first;
  const refresh = await rawRequest(REFRESH_PATH, { method: "POST", signal: options.signal, timeoutMs: options.timeoutMs });
  if (!refresh.ok) return first;
  return rawRequest(path, options);
}

/** The answer's body as JSON, or undefined when it is not JSON. */
export function answerJson(answer: ApiAnswer): unknown {
  if (answer.text === "") return undefined;
  try {
    return JSON.parse(answer.text) as unknown;
  } catch {
    return undefined;
  }
}

const SECRET_WORDS = /token|bearer|password/i;

/** The server's `message` when it is safe to show (non-empty, at most 200 characters, no credential words), else null. */
export function safeServerMessage(answer: ApiAnswer): string | null {
  const body = answerJson(answer);
  const message = typeof body === "object" && body !== null ? (body as Record<string, unknown>).message : undefined;
  if (typeof message !== "string" || message === "" || message.length > 200 || SECRET_WORDS.test(message)) return null;
  return message;
}

/** The message to show for a failed answer. */
export function serverErrorText(answer: ApiAnswer): string {
  const message = safeServerMessage(answer);
  if (message !== null) return message;
  if (answer.status === 401) return "E-posta veya şifre hatalı.";
  if (answer.status === 503) return "İşletme girişi yapılandırılmamış.";
  return "İşlem tamamlanamadı.";
}

/**
 * Throwing style: a 2xx answer gives its JSON body; a gateway status throws
 * ServerUnreachableError, 401 "Oturum kapandı. Yeniden giriş yapın.", any other
 * failure an ApiError with serverErrorText.
 */
export async function apiJson<T = unknown>(path: string, options: RequestOptions = {}): Promise<T> {
  const answer = await apiRequest(path, options);
  if (answer.ok) return answerJson(answer) as T;
  if (isGatewayStatus(answer.status)) throw new ServerUnreachableError();
  if (answer.status === 401) throw new ApiError(SESSION_CLOSED_TEXT, 401);
  throw new ApiError(serverErrorText(answer), answer.status);
}

export type ApiResult<T> = ({ ok: true } & T) | { ok: false; message: string; status: number };

/**
 * Result style: a 2xx answer gives the body's fields with ok true; a failed
 * answer gives ok false with the server's safe message or the operation's
 * fallback; no answer gives "Sunucuya ulaşılamadı." with status 0.
 */
export async function apiResult<T extends object = Record<string, unknown>>(
  path: string,
  options: RequestOptions,
  fallback: string,
): Promise<ApiResult<T>> {
  let answer: ApiAnswer;
  try {
    answer = await apiRequest(path, options);
  } catch (error) {
    if (isNetworkFailure(error)) return { ok: false, message: UNREACHABLE_TEXT, status: 0 };
    throw error;
  }
  if (!answer.ok) return { ok: false, message: safeServerMessage(answer) ?? fallback, status: answer.status };
  const body = answerJson(answer);
  const fields = typeof body === "object" && body !== null && !Array.isArray(body) ? body : {};
  return { ...(fields as T), ok: true };
}

/** JSON request body helper: `{ method: "POST", ...jsonBody(value) }`. */
export function jsonBody(value: unknown): { body: string } {
  return { body: JSON.stringify(value) };
}
