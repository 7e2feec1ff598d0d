// The staff calls, throwing style: refusals carry the server's text.
import { apiJson, jsonBody } from "../../core/api";
import { isRecord } from "../../core/storage";

export interface StaffUser {
  userId: string;
  name: string;
  email: string;
  roleCode: string;
  roleName: string;
  hasPin: boolean;
}

export interface StaffList {
  canManage: boolean;
  me: StaffUser | null;
  users: StaffUser[];
}

export const STAFF_ROLES = [
  { code: "garson", label: "Garson" },
  { code: "kurye", label: "Kurye" },
  { code: "mutfak", label: "Mutfak" },
  { code: "kasa", label: "Kasa" },
] as const;

const text = (v: unknown) => (typeof v === "string" ? v : typeof v === "number" ? String(v) : "");

function normaliseUser(value: unknown): StaffUser | null {
  if (!isRecord(value)) return null;
  const userId = text(value.userId);
  if (userId === "") return null;
  return {
    userId,
    name: text(value.name),
    email: text(value.email),
    roleCode: text(value.roleCode),
    roleName: text(value.roleName),
    hasPin: value.hasPin === true,
  };
}

export async function fetchStaff(): Promise<StaffList> {
  const body = await apiJson("/auth/business/staff");
  const record = isRecord(body) ? body : {};
  const users = Array.isArray(record.users) ? record.users.map(normaliseUser).filter((u): u is StaffUser => u !== null) : [];
  return { canManage: record.canManage === true, me: normaliseUser(record.me), users };
}

export async function pinTaken(pin: string, userId?: string): Promise<boolean> {
  const body = await apiJson("/auth/business/staff/pin-check", {
    method: "POST",
    ...jsonBody(userId ? { pin, userId } : { pin }),
  });
  return isRecord(body) && body.taken === true;
}

export async function saveOwnPin(pin: string): Promise<void> {
  await apiJson("/auth/business/staff/pin", { method: "POST", ...jsonBody({ pin }) });
}

export interface UserDraft {
  name: string;
  email: string;
  password: string;
  roleCode: string;
  pin: string;
}

export async function createUser(draft: UserDraft, managerPin: string): Promise<void> {
  await apiJson("/auth/business/staff", { method: "POST", ...jsonBody({ ...draft, managerPin }) });
}

/** The owner's role is never sent; PIN and password only when given. */
export async function updateUser(user: StaffUser, draft: UserDraft, managerPin: string): Promise<void> {
  const body: Record<string, string> = { name: draft.name, email: draft.email, managerPin };
  if (user.roleCode !== "owner") body.roleCode = draft.roleCode;
  if (draft.pin !== "") body.pin = draft.pin;
  if (draft.password !== "") body.password = draft.password;
  await apiJson(`/auth/business/staff/${encodeURIComponent(user.userId)}`, { method: "PATCH", ...jsonBody(body) });
}
