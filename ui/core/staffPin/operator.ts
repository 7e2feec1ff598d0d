import { isRecord } from "../storage";

/** Who unlocked a screen: the server's unlock answer, kept whole. */
export interface StaffOperator {
  name: string;
  roleCode: string;
  roleName: string;
  [other: string]: unknown;
}

export function normaliseOperator(value: unknown): StaffOperator | null {
  if (!isRecord(value) || typeof value.name !== "string") return null;
  return {
    ...value,
    name: value.name,
    roleCode: typeof value.roleCode === "string" ? value.roleCode : "",
    roleName: typeof value.roleName === "string" ? value.roleName : "",
  };
}
