import { useState, type ReactNode } from "react";
import type { StaffOperator } from "./operator";
import { StaffPinLock, type StaffPinLockProps } from "./StaffPinLock";

export interface StaffPinGateProps extends Omit<StaffPinLockProps, "onUnlock"> {
  /** The screen behind the lock; lock() returns to the lock at once. */
  children(operator: StaffOperator, lock: () => void): ReactNode;
}

/** Shows the lock until a PIN opens it. The unlock lives only while this gate stays mounted. */
export function StaffPinGate({ children, ...lock }: StaffPinGateProps) {
  const [operator, setOperator] = useState<StaffOperator | null>(null);
  if (!operator) return <StaffPinLock {...lock} onUnlock={setOperator} />;
  return <>{children(operator, () => setOperator(null))}</>;
}
