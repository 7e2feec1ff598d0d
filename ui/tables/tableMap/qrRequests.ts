// The guests' pending QR requests as the table map reads them. The requests, their fetching
// and their decisions belong to the QR menu; until it exists there are none.

export interface QrRequest {
  id: string;
  tableId: string;
  tableLabel: string;
  /** "order": an order placed from the QR menu; "waiter": a call. */
  kind: "order" | "waiter";
  /** "bill" when the guest asks for the bill. */
  reason: string;
  guestName: string;
  createdAt: string;
}

const NONE: QrRequest[] = [];

/** The restaurant's pending QR requests, kept current while the screen is open. */
export function usePendingQrRequests(_restaurantId: string): QrRequest[] {
  return NONE;
}
