// Pure changes to a table's lines: the options a product offers, the line an
// order makes, grouping into an existing line, quantities and notes.

import type { Category, Product } from "../../catalog/records";
import { findProduct, isVisibleIn, unitPriceFor, type SalesChannel } from "../../catalog/rules";
import type { CancelRecord, TicketLine } from "../ticket";

export const NOTE_MAX = 140;

/** What the options dialog holds: no portion id = the standard portion. */
export interface Choice {
  portionId: string | null;
  removableIds: string[];
  sideId: string | null;
  note: string;
}

export const EMPTY_CHOICE: Choice = { portionId: null, removableIds: [], sideId: null, note: "" };

export function cleanNote(note: string): string {
  return note.trim().slice(0, NOTE_MAX).trim();
}

/** The product's side products that are themselves visible in the channel, in the product's order. */
export function visibleSides(catalog: readonly Category[], product: Product, channel: SalesChannel = "table"): Product[] {
  const out: Product[] = [];
  for (const id of product.sideProductIds) {
    const side = findProduct(catalog, id);
    if (side && isVisibleIn(side, channel)) out.push(side);
  }
  return out;
}

export function activeRemovables(product: Product) {
  return product.removables.filter((r) => r.active !== false);
}

/** A product with nothing to choose is added with one tap. */
export function hasOptions(catalog: readonly Category[], product: Product, channel: SalesChannel = "table"): boolean {
  return (
    product.portions.length > 0 || activeRemovables(product).length > 0 || visibleSides(catalog, product, channel).length > 0
  );
}

export function choicePrice(catalog: readonly Category[], product: Product, choice: Choice): number {
  const side = choice.sideId ? findProduct(catalog, choice.sideId) : undefined;
  return unitPriceFor(product, choice.portionId, side ? side.price : null);
}

/** The line an order makes (before grouping); `id`, `addedBy` and `addedAt` are the caller's. */
export function lineFor(
  catalog: readonly Category[],
  product: Product,
  choice: Choice,
  made: { id: string; addedBy: string; addedAt: string },
): TicketLine {
  const portion = choice.portionId ? product.portions.find((p) => p.id === choice.portionId) : undefined;
  const side = choice.sideId ? findProduct(catalog, choice.sideId) : undefined;
  const chosen = new Set(choice.removableIds);
  const line: TicketLine = {
    id: made.id,
    productId: product.id,
    name: product.name,
    portionId: portion ? portion.id : null,
    portionName: portion ? portion.name.trim() : "",
    unitPrice: choicePrice(catalog, product, choice),
    qty: 1,
    removed: activeRemovables(product)
      .filter((r) => chosen.has(r.id))
      .map((r) => r.name)
      .sort(),
    sideProductId: side ? side.id : null,
    sideName: side ? side.name : "",
  };
  if (made.addedBy) line.addedBy = made.addedBy;
  if (made.addedAt) line.addedAt = made.addedAt;
  const note = cleanNote(choice.note);
  if (note) line.note = note;
  return line;
}

function sameOrder(a: TicketLine, b: TicketLine): boolean {
  return (
    a.productId === b.productId &&
    a.portionId === b.portionId &&
    a.sideProductId === b.sideProductId &&
    a.unitPrice === b.unitPrice &&
    (a.note ?? "") === (b.note ?? "") &&
    a.removed.length === b.removed.length &&
    [...a.removed].sort().every((name, i) => name === [...b.removed].sort()[i])
  );
}

/**
 * Adds one unit: into this operator's line with the same choices, else as a new
 * line. Lines of another operator or of the QR menu are never merged into.
 */
export function addUnit(lines: readonly TicketLine[], line: TicketLine): TicketLine[] {
  const by = line.addedBy ?? "";
  const index = lines.findIndex((l) => (l.addedBy ?? "") === by && sameOrder(l, line));
  if (index < 0) return [...lines, line];
  return lines.map((l, i) => (i === index ? { ...l, qty: l.qty + 1 } : l));
}

/** A new quantity below 1 removes the line; units taken off make a cancellation record. */
export function withQuantity(
  lines: readonly TicketLine[],
  lineId: string,
  qty: number,
  made: { id: string; by: string; at: string },
): { lines: TicketLine[]; cancel: CancelRecord | null } {
  const line = lines.find((l) => l.id === lineId);
  if (!line || qty === line.qty) return { lines: [...lines], cancel: null };
  const cancel =
    qty < line.qty
      ? { id: made.id, name: line.name, qty: line.qty - Math.max(qty, 0), unitPrice: line.unitPrice, by: made.by, at: made.at }
      : null;
  const next = qty < 1 ? lines.filter((l) => l.id !== lineId) : lines.map((l) => (l.id === lineId ? { ...l, qty } : l));
  return { lines: next, cancel };
}

export function withNote(lines: readonly TicketLine[], lineId: string, note: string): TicketLine[] {
  const text = cleanNote(note);
  return lines.map((l) => {
    if (l.id !== lineId) return l;
    const { note: _old, ...rest } = l;
    return text ? { ...rest, note: text } : rest;
  });
}

/** "portion · removed · Yanında side · Not: note", the non-empty parts only. */
export function lineDetails(line: TicketLine): string[] {
  return [
    line.portionName,
    line.removed.join(", "),
    line.sideName ? `Yanında ${line.sideName}` : "",
    line.note ? `Not: ${line.note}` : "",
  ].filter((part) => part !== "");
}

export const QR_PREFIX = "Müşteri (QR)";

export function isQrLine(line: TicketLine): boolean {
  return (line.addedBy ?? "").startsWith(QR_PREFIX);
}

export function unitCount(lines: readonly TicketLine[]): number {
  let n = 0;
  for (const line of lines) n += line.qty;
  return n;
}
