// "Fiş Önizleme": the paper as it will print, drawn by the same layout rules.

import { useEffect, useMemo, useRef, useState } from "react";
import type { OrderSheet } from "../delivery/orderSheet";
import { PREVIEW_TEXTS, PreviewSink, type PreviewItem } from "./previewSink";
import { DEFAULT_RECEIPT_LAYOUT, lineWidth, type ReceiptLayout } from "./printerRecords";
import { drawPaper } from "./renderTicket";
import "./receiptPreview.css";

export interface ReceiptPreviewProps {
  sheet: OrderSheet;
  restaurantName: string;
  layout?: ReceiptLayout;
  kitchen?: boolean;
  onPrint?: () => Promise<void>;
  onClose(): void;
}

const FONT_PX = { small: 11, normal: 12, large: 13.5 } as const;

export function previewItems(sheet: OrderSheet, restaurantName: string, layout: ReceiptLayout, kitchen: boolean): PreviewItem[] {
  const sink = new PreviewSink(lineWidth(layout.paperWidth, layout.fontSize), layout.fontSize === "large");
  const drawLogo = layout.logo ? () => sink.logo() : null;
  drawPaper(sink, sheet, layout, { openDrawer: false, autoCut: false }, restaurantName, kitchen ? "kitchen" : "receipt", drawLogo, PREVIEW_TEXTS);
  return sink.items;
}

function Item({ item, logo }: { item: PreviewItem; logo: string | null }) {
  switch (item.kind) {
    case "rule":
      return <hr className="vp-paper-rule" />;
    case "qr":
      return <div className="vp-paper-qr" aria-label="Karekod">QR</div>;
    case "logo":
      return logo ? <img className="vp-paper-logo" src={logo} alt="Logo" /> : null;
    case "pair":
      return (
        <div className={`vp-paper-pair${item.bold ? " vp-paper-bold" : ""}${item.big ? " vp-paper-big" : ""}`}>
          <span>{item.left}</span>
          <span>{item.right}</span>
        </div>
      );
    default:
      return (
        <div
          className={`vp-paper-text${item.bold ? " vp-paper-bold" : ""}${item.big ? " vp-paper-big" : ""}${item.center ? " vp-paper-center" : ""}`}
          style={item.indent ? { paddingLeft: `${item.indent}ch` } : undefined}
        >
          {item.text === "" ? "\u00a0" : item.text}
        </div>
      );
  }
}

export function ReceiptPreview({ sheet, restaurantName, layout = DEFAULT_RECEIPT_LAYOUT, kitchen = false, onPrint, onClose }: ReceiptPreviewProps) {
  const items = useMemo(() => previewItems(sheet, restaurantName, layout, kitchen), [sheet, restaurantName, layout, kitchen]);
  const [sending, setSending] = useState(false);
  const [result, setResult] = useState<{ ok: boolean; text: string } | null>(null);
  const alive = useRef(true);

  useEffect(() => {
    alive.current = true;
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Escape") onClose();
    };
    window.addEventListener("keydown", onKey);
    return () => {
      alive.current = false;
      window.removeEventListener("keydown", onKey);
    };
  }, [onClose]);

  const print = async () => {
    if (!onPrint || sending) return;
    setSending(true);
    setResult(null);
    try {
      await onPrint();
      if (alive.current) setResult({ ok: true, text: "Fiş yazıcıya gönderildi." });
    } catch (error) {
      const message = error instanceof Error && error.message.trim() !== "" ? error.message : "Yazdırılamadı.";
      if (alive.current) setResult({ ok: false, text: message });
    } finally {
      if (alive.current) setSending(false);
    }
  };

  return (
    <div className="vp-preview-backdrop" onClick={(e) => e.target === e.currentTarget && onClose()}>
      <div className="vp-preview" role="dialog" aria-modal="true" aria-labelledby="vp-preview-title">
        <header className="vp-preview-head">
          <div>
            <h2 id="vp-preview-title">Fiş Önizleme</h2>
            <p>Yazdırılmadan önce fişin görünümü</p>
          </div>
          <button type="button" className="vp-preview-x" aria-label="Önizlemeyi kapat" onClick={onClose}>
            ×
          </button>
        </header>
        <div
          className="vp-paper"
          data-testid="paper"
          style={{ width: layout.paperWidth === 58 ? 220 : 302, fontSize: FONT_PX[layout.fontSize] }}
        >
          {items.map((item, i) => (
            <Item key={i} item={item} logo={layout.logo} />
          ))}
        </div>
        {result ? (
          <p className={result.ok ? "vp-preview-ok" : "vp-error"} role="status">
            {result.text}
          </p>
        ) : null}
        <footer className="vp-preview-actions">
          <button type="button" className="vp-button" onClick={onClose}>
            Kapat
          </button>
          <button type="button" className="vp-button vp-button-primary" disabled={!onPrint || sending} onClick={print}>
            {sending ? "Gönderiliyor..." : "Yazdır"}
          </button>
        </footer>
      </div>
    </div>
  );
}
