// The stock book's calls that sales and deliveries make.

import { apiJson, jsonBody } from "../../core/api";
import type { StockConsumeLine } from "../consume";

/** Records a sale's consumption once per saleId; throws the server's text on failure. */
export async function consumeStock(saleId: string, ref: string, lines: readonly StockConsumeLine[]): Promise<void> {
  await apiJson("/auth/business/stock/consume", { method: "POST", ...jsonBody({ saleId, ref, lines }) });
}
