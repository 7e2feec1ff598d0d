// Paging of report tables.

export interface PageView<T> {
  rows: T[];
  page: number;
  pages: number;
  /** Up to five page numbers to offer. */
  buttons: number[];
  /** Running number of the first row shown. */
  offset: number;
}

export function pageOf<T>(rows: readonly T[], page: number, size: number): PageView<T> {
  const pages = Math.max(1, Math.ceil(rows.length / size));
  const current = Math.min(Math.max(1, page), pages);
  const first = Math.max(1, Math.min(current - 2, pages - 4));
  const buttons = Array.from({ length: Math.min(5, pages) }, (_, i) => first + i);
  const offset = (current - 1) * size;
  return { rows: rows.slice(offset, offset + size), page: current, pages, buttons, offset };
}
