import { useEffect } from "react";
import { setOperatorToken } from "../api";
import { operatorTokenOf, type StaffOperator } from "./operator";

/**
 * While the owner-only screen that calls this is unlocked by `operator`, the owner's
 * operator token goes with every call; locking or leaving the screen ends it.
 */
export function useOperatorGrant(operator: StaffOperator | null): void {
  const token = operatorTokenOf(operator);
  // Set while rendering too: the unlocked screen's own first loads run in its effects,
  // which come before this component's.
  if (token !== null) setOperatorToken(token);
  useEffect(() => {
    if (token === null) return;
    setOperatorToken(token);
    return () => setOperatorToken(null);
  }, [token]);
}
