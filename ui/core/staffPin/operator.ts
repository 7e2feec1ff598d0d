import { isRecord } from "../storage";

/** Who unlocked a screen: the server's unlock answer, kept whole. */
export interface StaffOperator {
  name: string;
  roleCode: string;
  roleName: string;
  [other: string]: unknown;
}

/** The operator without the owner's operator token: what may be kept on the device. */
export function withoutOperatorToken(operator: StaffOperator): StaffOperator {
  const { operatorToken: _token, operatorTokenExpiresAt: _expiry, ...rest } = operator;
  return rest as StaffOperator;
}

/** The owner's operator token of an unlock, when the server gave one. */
export function operatorTokenOf(operator: StaffOperator | null): string | null {
  const token = operator?.roleCode === "owner" ? operator.operatorToken : undefined;
  return typeof token === "string" && token !== "" ? token : null;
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
