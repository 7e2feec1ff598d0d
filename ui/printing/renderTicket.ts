// An order sheet as the ESC/POS bytes of one paper: customer receipt, table
// bill or kitchen ticket.

import { sheetSubtotal, type OrderSheet } from "../delivery/orderSheet";
import { roundMoney } from "../delivery/packageText";
import { paperDate, paperMoney } from "./paperText";
import { lineWidth, type PrinterRecord, type PrinterRole, type ReceiptLayout } from "./printerRecords";
import { TicketBuilder, utf8 } from "./ticketBuilder";
import { wrapText } from "./wrap";

/** The product's web address printed under the promotion (a build setting). */
export const PROMO_ADDRESS: string = import.meta.env.VITE_VELMOR_PROMO_ADDRESS || "www.velmorpos.com";

export const PROMO_TITLE = "* VELMOR POS *";
export const PROMO_LINE = "Restoranınız için hızlı, kolay ve güvenilir yönetim.";
export const INVOICE_QR_TEXT = "E-Fatura için karekodu okutun";

// Most bytes a model 2 QR code holds at error correction M; a longer link
// cannot be printed as a code and is left out rather than sent broken.
const MAX_QR_BYTES = 2331;

export function isInvoiceLink(link: unknown): link is string {
  return (
    typeof link === "string" &&
    (link.startsWith("http://") || link.startsWith("https://")) &&
    utf8(link).length <= MAX_QR_BYTES
  );
}

/** Total of a sheet: items less discount plus delivery fee, never below zero. */
export function sheetTotals(sheet: OrderSheet): { subtotal: number; total: number } {
  const subtotal = sheetSubtotal(sheet.urunler);
  const total = Math.max(0, roundMoney(subtotal - (sheet.indirim || 0) + (sheet.teslimatUcreti || 0)));
  return { subtotal, total };
}

const filled = (text: string | undefined): text is string => typeof text === "string" && text.trim() !== "";

/** What a paper is drawn on: the ESC/POS byte builder, or the on-screen preview. */
export interface PaperSink {
  readonly width: number;
  /** Printer-only commands (set-up, drawer, feed, cut); the preview ignores them. */
  raw(...values: readonly number[]): PaperSink;
  line(text?: string): PaperSink;
  align(how: "center" | "left"): PaperSink;
  bold(on: boolean): PaperSink;
  size(doubleHeight: boolean): PaperSink;
  qr(text: string, moduleSize: number): PaperSink;
  rule(): PaperSink;
  center(text: string): PaperSink;
  pair(left: string, right: string): PaperSink;
  paragraph(text: string, indent?: number): PaperSink;
}

/** How amounts, dates and the promotion title read on the medium. */
export interface PaperTexts {
  money(value: number): string;
  date(iso: string): string;
  promoTitle: string;
}

export const PRINTED_TEXTS: PaperTexts = { money: paperMoney, date: (iso) => paperDate(iso), promoTitle: PROMO_TITLE };

export function renderTicket(
  sheet: OrderSheet,
  layout: ReceiptLayout,
  printer: Pick<PrinterRecord, "openDrawer" | "autoCut">,
  title: string,
  role: PrinterRole,
  logo: readonly number[] | null,
): number[] {
  const t = new TicketBuilder(lineWidth(layout.paperWidth, layout.fontSize));
  drawPaper(t, sheet, layout, printer, title, role, logo ? () => t.raw(...logo) : null, PRINTED_TEXTS);
  return t.bytes;
}

/** The blocks of one paper, in order and under their conditions, drawn on any sink. */
export function drawPaper(
  t: PaperSink,
  sheet: OrderSheet,
  layout: ReceiptLayout,
  printer: Pick<PrinterRecord, "openDrawer" | "autoCut">,
  title: string,
  role: PrinterRole,
  drawLogo: (() => void) | null,
  texts: PaperTexts,
): void {
  const kitchen = role === "kitchen";
  const tableSheet = sheet.platform === "Masa";
  const tableBill = !kitchen && tableSheet;
  const large = layout.fontSize === "large";

  t.raw(27, 64, 28, 46, 27, 116, 13, 27, 77, layout.fontSize === "small" ? 1 : 0);
  t.size(large);
  if (printer.openDrawer && !kitchen) t.raw(27, 112, 0, 60, 120);

  t.align("center");
  if (!kitchen && !tableBill && drawLogo && layout.showLogo) drawLogo();
  if (!tableBill) {
    t.bold(true);
    const heading = kitchen ? "MUTFAK FİŞİ" : title || "VELMOR POS";
    for (const l of wrapText(heading.toLocaleUpperCase("tr-TR"), t.width)) t.line(l);
    t.bold(false);
  }
  const bigNumber = () => {
    t.bold(true).size(true);
    for (const l of wrapText(sheet.siparisNo, t.width)) t.line(l);
    t.size(large).bold(false);
  };
  if (tableBill) bigNumber();
  t.line(`${sheet.siparisTuru} Fişi`);
  if (kitchen && tableSheet) bigNumber();
  if (!kitchen && !tableBill && layout.headerNote !== "") t.line(layout.headerNote);
  t.align("left").rule();

  if (!tableSheet) t.pair("Sipariş No", sheet.siparisNo);
  t.pair("Tarih", texts.date(sheet.siparisTarihi));
  if (!tableSheet && (kitchen || layout.showPlatform)) t.pair("Platform", sheet.platform);

  if (!kitchen && filled(sheet.musteriAdi)) {
    t.rule().bold(true).paragraph(sheet.musteriAdi).bold(false);
    if (layout.showPhone && filled(sheet.telefon)) t.line(sheet.telefon);
    if (layout.showAddress && filled(sheet.adres)) t.paragraph(sheet.adres);
  }
  t.rule();

  for (const product of sheet.urunler) {
    const heading = `${product.adet} x ${product.ad}`;
    if (kitchen) {
      t.bold(true).size(true).paragraph(heading).size(large).bold(false);
    } else {
      t.bold(true).pair(heading, texts.money(product.adet * product.birimFiyat)).bold(false);
    }
    for (const extra of [...(product.secimler ?? []), ...(product.ekstralar ?? [])]) {
      if (kitchen || !(extra.fiyat > 0)) t.paragraph(`+ ${extra.ad}`, 3);
      else t.pair(`   + ${extra.ad}`, texts.money(extra.fiyat));
    }
    for (const removed of product.cikarilan ?? []) t.paragraph(`- ${removed} olmasın`, 3);
    if (filled(product.not)) t.paragraph(`Not: ${product.not}`, 3);
  }

  if (!kitchen) {
    const { subtotal, total } = sheetTotals(sheet);
    t.rule();
    if (!tableBill) t.pair("Ara Toplam", texts.money(subtotal));
    if (sheet.indirim > 0) t.pair("İndirim", `- ${texts.money(sheet.indirim)}`);
    if (sheet.teslimatUcreti > 0) t.pair("Teslimat", texts.money(sheet.teslimatUcreti));
    t.bold(true).size(true).pair("TOPLAM", texts.money(total)).size(large).bold(false);
    if (!tableBill && layout.showPayment && filled(sheet.odemeTuru)) t.pair("Ödeme", sheet.odemeTuru);
  }

  if (!tableBill && filled(sheet.musteriNotu) && (kitchen || layout.showNote)) {
    t.rule().bold(true).line("Müşteri Notu").bold(false).paragraph(sheet.musteriNotu);
  }

  if (!kitchen && !tableBill && isInvoiceLink(sheet.faturaUrl)) {
    t.rule().center(INVOICE_QR_TEXT).align("center");
    t.qr(sheet.faturaUrl, layout.paperWidth === 58 ? 5 : 6).align("left");
  }

  if (!kitchen && !tableBill && (layout.footerNote !== "" || layout.showPromo)) {
    t.rule();
    if (layout.footerNote !== "") t.center(layout.footerNote);
    if (layout.showPromo) {
      t.line().bold(true).center(texts.promoTitle).bold(false).center(PROMO_LINE).center(PROMO_ADDRESS);
    }
  }

  t.raw(27, 100, 4);
  if (printer.autoCut) t.raw(29, 86, 66, 3);
}
