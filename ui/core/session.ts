// The business session: who is logged in, for which restaurant and branch,
// the calls that create, read, switch and end it, and its offline copy.
import {
  ApiError,
  ServerUnreachableError,
  apiRequest,
  answerJson,
  isNetworkFailure,
  rawRequest,
  REFRESH_PATH,
  serverErrorText,
  type ApiAnswer,
} from "./api";
import { isGatewayStatus } from "./online";
import { holdOutboxForSwitch } from "./outbox";
import { DEVICE_KEYS, isRecord, readJson, readText, removeKey, writeJson, writeText } from "./storage";

export interface BranchAccess {
  id: string;
  name: string;
  role: string;
}

export interface RestaurantAccess {
  id: string;
  name: string;
  code: string;
  role: string;
  roleCode: string;
  branches: BranchAccess[];
  city: string;
  district: string;
}

export interface BusinessScope {
  restaurantId: string;
  branchId: string | null;
}

export interface BusinessSession {
  restaurants: RestaurantAccess[];
  selection: BusinessScope | null;
  entry: string;
  profileName: string;
  /** Fields the client does not use travel along untouched. */
  [other: string]: unknown;
}

const SESSION_TIMEOUT_MS = 15000;
const CACHE_FUTURE_SLACK_MS = 5 * 60 * 1000;
const CACHE_MAX_AGE_MS = 7 * 24 * 60 * 60 * 1000;

function str(value: unknown): string {
  return typeof value === "string" ? value : typeof value === "number" ? String(value) : "";
}

function normaliseBranch(value: unknown): BranchAccess | null {
  if (!isRecord(value)) return null;
  const id = str(value.id);
  if (id === "") return null;
  return { id, name: str(value.name), role: str(value.role) };
}

function normaliseRestaurant(value: unknown): RestaurantAccess | null {
  if (!isRecord(value)) return null;
  const id = str(value.id);
  if (id === "") return null;
  const branches = Array.isArray(value.branches)
    ? value.branches.map(normaliseBranch).filter((b): b is BranchAccess => b !== null)
    : [];
  return {
    id,
    name: str(value.name),
    code: str(value.code),
    role: str(value.role),
    roleCode: str(value.roleCode),
    branches,
    city: str(value.city),
    district: str(value.district),
  };
}

function normaliseSelection(value: unknown): BusinessScope | null {
  if (!isRecord(value)) return null;
  const restaurantId = str(value.restaurantId);
  if (restaurantId === "") return null;
  const branchId = value.branchId === null || value.branchId === undefined ? null : str(value.branchId) || null;
  return { restaurantId, branchId };
}

/** A session record from the server or the store, or null when it is not one. */
export function normaliseSession(value: unknown): BusinessSession | null {
  if (!isRecord(value)) return null;
  const restaurants = Array.isArray(value.restaurants)
    ? value.restaurants.map(normaliseRestaurant).filter((r): r is RestaurantAccess => r !== null)
    : [];
  return {
    ...value,
    restaurants,
    selection: normaliseSelection(value.selection),
    entry: str(value.entry),
    profileName: str(value.profileName),
  };
}

/** The selected restaurant: the one named by the selection, else the first listed. */
export function selectedRestaurant(session: BusinessSession): RestaurantAccess | null {
  const id = session.selection?.restaurantId;
  return session.restaurants.find((r) => r.id === id) ?? session.restaurants[0] ?? null;
}

function sessionFromAnswer(answer: ApiAnswer): BusinessSession {
  const session = normaliseSession(answerJson(answer));
  if (!session) throw new ApiError("İşlem tamamlanamadı.", answer.status);
  return session;
}

function writeSessionCache(session: BusinessSession, now = Date.now()): void {
  writeJson(DEVICE_KEYS.sessionCache, { savedAt: now, session });
}

function dropSessionCache(): void {
  removeKey(DEVICE_KEYS.sessionCache);
}

/**
 * A logout made without a connection is remembered on the device and sent
 * before any session from the server is accepted, so the server cannot bring
 * the logged-out user back.
 */
async function sendPendingLogout(): Promise<void> {
  if (readText(DEVICE_KEYS.pendingLogout) === null) return;
  const answer = await rawRequest("/auth/business/logout", { method: "POST", timeoutMs: SESSION_TIMEOUT_MS });
  if (isGatewayStatus(answer.status)) throw new ServerUnreachableError();
  removeKey(DEVICE_KEYS.pendingLogout);
}

export function hasPendingLogout(): boolean {
  return readText(DEVICE_KEYS.pendingLogout) !== null;
}

/** The current session, or null when the user is not logged in. */
export async function fetchSession(): Promise<BusinessSession | null> {
  await sendPendingLogout();
  const request = () => rawRequest("/auth/business/session", { timeoutMs: SESSION_TIMEOUT_MS });
  let answer = await request();
  if (answer.status === 401) {
    const refresh = await rawRequest(REFRESH_PATH, { method: "POST", timeoutMs: SESSION_TIMEOUT_MS });
    if (isGatewayStatus(refresh.status)) throw new ServerUnreachableError();
    if (!refresh.ok) {
      dropSessionCache();
      return null;
    }
    answer = await request();
  }
  if (isGatewayStatus(answer.status)) throw new ServerUnreachableError();
  if (!answer.ok) throw new ApiError(serverErrorText(answer), answer.status);
  const session = sessionFromAnswer(answer);
  writeSessionCache(session);
  return session;
}

export const WRONG_CREDENTIALS_TEXT = "E-posta veya şifre hatalı.";

export async function loginWithPassword(email: string, password: string, remember: boolean): Promise<BusinessSession> {
  await sendPendingLogout();
  const answer = await rawRequest("/auth/business/login", {
    method: "POST",
    body: JSON.stringify({ email, password, remember }),
    timeoutMs: SESSION_TIMEOUT_MS,
  });
  if (answer.status === 401) throw new ApiError(WRONG_CREDENTIALS_TEXT, 401);
  if (!answer.ok) throw new ApiError(serverErrorText(answer), answer.status);
  const session = sessionFromAnswer(answer);
  writeSessionCache(session);
  return session;
}

export async function selectContext(restaurantId: string, branchId: string | null): Promise<BusinessSession> {
  // The server books money into the session's selection: no replay may be on
  // its way while the selection changes under it.
  const resume = await holdOutboxForSwitch();
  let answer: ApiAnswer;
  try {
    answer = await apiRequest("/auth/business/context", {
      method: "POST",
      body: JSON.stringify({ restaurantId, branchId }),
      timeoutMs: SESSION_TIMEOUT_MS,
    });
  } catch (error) {
    resume();
    throw error;
  }
  if (!answer.ok) {
    resume();
    throw new ApiError(serverErrorText(answer), answer.status);
  }
  const session = sessionFromAnswer(answer);
  writeSessionCache(session);
  return session;
}

/** Ends the session: locally at once, on the server now or, without a connection, before the next session is accepted. */
export async function logout(): Promise<void> {
  dropSessionCache();
  writeText(DEVICE_KEYS.pendingLogout, "1");
  let answer: ApiAnswer;
  try {
    answer = await rawRequest("/auth/business/logout", { method: "POST", timeoutMs: SESSION_TIMEOUT_MS });
  } catch (error) {
    if (isNetworkFailure(error)) return;
    throw error;
  }
  // Only a server that really answered has ended the session; a gateway status keeps it pending.
  if (!isGatewayStatus(answer.status)) removeKey(DEVICE_KEYS.pendingLogout);
}

export async function setNewPassword(recoveryToken: string, password: string): Promise<void> {
  const answer = await rawRequest("/auth/business/password", {
    method: "POST",
    body: JSON.stringify({ password }),
    headers: { authorization: `Bearer ${recoveryToken}` },
    timeoutMs: SESSION_TIMEOUT_MS,
  });
  if (!answer.ok) throw new ApiError(serverErrorText(answer), answer.status);
}

/** The session cached on this device when it is usable offline at `now`, else null. */
export function readCachedSession(now: number): BusinessSession | null {
  try {
    const stored = readJson(DEVICE_KEYS.sessionCache);
    if (!isRecord(stored)) return null;
    const savedAt = stored.savedAt;
    if (typeof savedAt !== "number" || !Number.isFinite(savedAt)) return null;
    if (!isRecord(stored.session) || !Array.isArray(stored.session.restaurants)) return null;
    const session = normaliseSession(stored.session);
    if (!session?.selection) return null;
    const restaurantId = session.selection.restaurantId;
    if (!session.restaurants.some((r) => r.id === restaurantId)) return null;
    if (savedAt - now > CACHE_FUTURE_SLACK_MS) return null;
    if (now - savedAt > CACHE_MAX_AGE_MS) return null;
    return session;
  } catch {
    return null;
  }
}
