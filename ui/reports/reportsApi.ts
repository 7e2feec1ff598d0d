// The server lists the reports read: the records of a period, from which the
// reports work out their figures, and the summary of the overview's figures.
import { answerJson, ApiError, apiRequest, safeServerMessage, ServerUnreachableError, SESSION_CLOSED_TEXT, type ApiAnswer } from "../core/api";
import { isGatewayStatus } from "../core/online";
import { normalizeSales, type SaleRecord } from "./saleRecord";
import { normalizeSummary, type SalesSummary } from "./summary";

export const SALES_FAILED_TEXT = "Satışlar yüklenemedi.";
export const STOCK_FAILED_TEXT = "Stok raporu açılamadı.";

function failure(answer: ApiAnswer, fallback: string): Error {
  if (isGatewayStatus(answer.status)) return new ServerUnreachableError();
  if (answer.status === 401) return new ApiError(SESSION_CLOSED_TEXT, 401);
  return new ApiError(safeServerMessage(answer) ?? fallback, answer.status);
}

export const periodQuery = (from: Date, to: Date): string =>
  `from=${encodeURIComponent(from.toISOString())}&to=${encodeURIComponent(to.toISOString())}`;

/** Sales and refunds with `from ≤ soldAt ≤ to`, every branch of the restaurant. */
export async function fetchSalesForPeriod(from: Date, to: Date): Promise<SaleRecord[]> {
  const answer = await apiRequest(`/auth/business/reports/sales?${periodQuery(from, to)}`);
  if (!answer.ok) throw failure(answer, SALES_FAILED_TEXT);
  return normalizeSales(answerJson(answer));
}

/** The "Genel Rapor" figures of the same sales, summed by the server. */
export async function fetchSalesSummary(from: Date, to: Date): Promise<SalesSummary> {
  const answer = await apiRequest(`/auth/business/reports/summary?${periodQuery(from, to)}`);
  if (!answer.ok) throw failure(answer, SALES_FAILED_TEXT);
  return normalizeSummary(answerJson(answer));
}

/** The stock book as the server keeps it (normalised by the stock report). */
export async function fetchStockBook(): Promise<unknown> {
  const answer = await apiRequest("/auth/business/stock");
  if (!answer.ok) throw failure(answer, STOCK_FAILED_TEXT);
  return answerJson(answer);
}
