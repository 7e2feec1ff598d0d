export type { StaffOperator } from "./operator";
export { verifyStaffPin } from "./verifyStaffPin";
export { StaffPinLock, ownerOnly, OWNER_REQUIRED_TEXT } from "./StaffPinLock";
export { StaffPinGate } from "./StaffPinGate";
export { useOperatorGrant } from "./useOperatorGrant";
