// Where a delivered order's sale goes for the invoice prompt. The e-invoice
// feature sets `afterSale` from the composition root; until then nothing is asked.

import type { InvoiceSale } from "./boardRules";

export const invoiceHandOff: { afterSale(sale: InvoiceSale): void } = {
  afterSale: () => {},
};
