// Reads an ESC/POS byte stream as the printer would and shows it to a person:
// as text lines (stdout) and as a PNG picture of the paper.
//   node ui/printing/tools/escposView.mjs receipt.bin [receipt.png]
// Only the commands this system sends are understood; anything else is listed.
import { spawn } from "node:child_process";
import { readFileSync, writeFileSync } from "node:fs";
import QRCode from "qrcode";

// The upper half of code page 857 (Turkish), bytes 128–255; "?" where the page has no character.
const CP857_HIGH =
  "ÇüéâäàåçêëèïîıÄÅÉæÆôöòûùİÖÜø£ØŞşáíóúñÑĞğ¿®¬½¼¡«»░▒▓│┤ÁÂÀ©╣║╗╝¢¥┐└┴┬├─┼ãÃ╚╔╩╦╠═╬¤ºªÊËÈ?ÍÎÏ┘┌█▄¦Ì▀" +
  "ÓßÔÒõÕµ?×ÚÛÙìÿ¯´\u00ad±?¾¶§÷¸°¨·¹³²■\u00a0";

/** The character a code page 857 byte prints. */
export function cp857Char(byte) {
  return byte < 128 ? String.fromCharCode(byte) : CP857_HIGH[byte - 128];
}

const EC_LEVELS = { 48: "L", 49: "M", 50: "Q", 51: "H" };
const BASE_STYLE = { font: "A", doubleHeight: false, bold: false, align: "left" };

/** Blocks of the paper: text lines with their style, pictures, QR codes, feeds, cuts and drawer pulses. */
export function decode(bytes) {
  const blocks = [];
  const style = { ...BASE_STYLE };
  let text = "";
  let qrData = null;
  let qrSize = 3;
  let qrLevel = "M";
  let i = 0;
  const flush = () => {
    blocks.push({ type: "text", text, ...style });
    text = "";
  };
  while (i < bytes.length) {
    const b = bytes[i];
    const n1 = bytes[i + 1];
    if (b === 10) {
      flush();
      i += 1;
    } else if (b === 27 && n1 === 64) Object.assign(style, BASE_STYLE), (qrData = null), (i += 2);
    else if (b === 28 && n1 === 46) i += 2;
    else if (b === 27 && n1 === 116) i += 3;
    else if (b === 27 && n1 === 77) (style.font = bytes[i + 2] === 1 ? "B" : "A"), (i += 3);
    else if (b === 29 && n1 === 33) (style.doubleHeight = (bytes[i + 2] & 1) === 1), (i += 3);
    else if (b === 27 && n1 === 97) (style.align = bytes[i + 2] === 1 ? "center" : "left"), (i += 3);
    else if (b === 27 && n1 === 69) (style.bold = bytes[i + 2] === 1), (i += 3);
    else if (b === 27 && n1 === 112) blocks.push({ type: "drawer" }), (i += 5);
    else if (b === 27 && n1 === 100) blocks.push({ type: "feed", lines: bytes[i + 2] }), (i += 3);
    else if (b === 29 && n1 === 86) blocks.push({ type: "cut" }), (i += bytes[i + 2] >= 65 ? 4 : 3);
    else if (b === 29 && n1 === 118 && bytes[i + 2] === 48) {
      const rowBytes = bytes[i + 4] + 256 * bytes[i + 5];
      const rows = bytes[i + 6] + 256 * bytes[i + 7];
      const data = bytes.slice(i + 8, i + 8 + rowBytes * rows);
      blocks.push({ type: "image", width: rowBytes * 8, height: rows, data, align: style.align });
      i += 8 + rowBytes * rows;
    } else if (b === 29 && n1 === 40 && bytes[i + 2] === 107) {
      const length = bytes[i + 3] + 256 * bytes[i + 4];
      const fn = bytes[i + 6];
      const body = bytes.slice(i + 8, i + 5 + length);
      if (fn === 67) qrSize = bytes[i + 7];
      if (fn === 69) qrLevel = EC_LEVELS[bytes[i + 7]] ?? "M";
      if (fn === 80) qrData = new TextDecoder().decode(Uint8Array.from(body));
      if (fn === 81 && qrData !== null) blocks.push({ type: "qr", data: qrData, size: qrSize, level: qrLevel, align: style.align });
      i += 5 + length;
    } else if (b < 32) {
      blocks.push({ type: "unknown", byte: b });
      i += 1;
    } else {
      text += cp857Char(b);
      i += 1;
    }
  }
  if (text) flush();
  return blocks;
}

export function toLines(blocks) {
  return blocks.map((block) => {
    if (block.type === "text") {
      const marks = `${block.bold ? "B" : " "}${block.doubleHeight ? "H" : " "}${block.align === "center" ? "C" : " "}`;
      return `${marks}|${block.text}`;
    }
    if (block.type === "image") return `[logo ${block.width}x${block.height}]`;
    if (block.type === "qr") return `[qr ${block.data}]`;
    if (block.type === "feed") return `[feed ${block.lines}]`;
    if (block.type === "unknown") return `[byte ${block.byte}]`;
    return `[${block.type}]`;
  });
}

function qrModules(block) {
  try {
    return QRCode.create(block.data, { errorCorrectionLevel: block.level ?? "M" }).modules;
  } catch {
    return null;
  }
}

const escapeXml = (s) => s.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");

/** An SVG picture of the paper: 576 dots for 80 mm, 384 for 58 mm. */
export function toSvg(blocks, paperDots = 576) {
  const parts = [];
  let y = 10;
  for (const block of blocks) {
    if (block.type === "text") {
      const cell = block.font === "B" ? { w: 9, h: 17 } : { w: 12, h: 24 };
      const height = cell.h * (block.doubleHeight ? 2 : 1);
      const width = [...block.text].length * cell.w;
      const x = block.align === "center" ? Math.max(0, (paperDots - width) / 2) : 0;
      const scale = block.doubleHeight ? ` transform="translate(${x} ${y + height}) scale(1 2)"` : ` transform="translate(${x} ${y + cell.h})"`;
      parts.push(
        `<text${scale} y="-4" font-family="DejaVu Sans Mono, monospace" font-size="${cell.w / 0.6}" textLength="${width || 1}" lengthAdjust="spacingAndGlyphs" font-weight="${block.bold ? 700 : 400}" xml:space="preserve">${escapeXml(block.text)}</text>`,
      );
      y += height;
    } else if (block.type === "image") {
      const x = block.align === "center" ? Math.floor((paperDots - block.width) / 2) : 0;
      const rowBytes = block.width / 8;
      const dark = (r, c) => (block.data[r * rowBytes + (c >> 3)] ?? 0) & (0x80 >> (c & 7));
      for (let r = 0; r < block.height; r++) {
        // One rectangle per run of dark dots keeps big logos small.
        for (let c = 0; c < block.width; c++) {
          if (!dark(r, c)) continue;
          const start = c;
          while (c + 1 < block.width && dark(r, c + 1)) c++;
          parts.push(`<rect x="${x + start}" y="${y + r}" width="${c - start + 1}" height="1"/>`);
        }
      }
      y += block.height;
    } else if (block.type === "qr") {
      const modules = qrModules(block);
      const dot = Math.max(1, Math.min(16, block.size || 3));
      y += 4;
      if (modules) {
        const size = modules.size;
        const x = block.align === "center" ? Math.floor((paperDots - size * dot) / 2) : 0;
        for (let r = 0; r < size; r++) {
          for (let c = 0; c < size; c++) if (modules.get(r, c)) parts.push(`<rect x="${x + c * dot}" y="${y + r * dot}" width="${dot}" height="${dot}"/>`);
        }
        y += size * dot;
      } else {
        // Data no QR code can hold: a real printer prints nothing; the picture says so.
        parts.push(`<text x="0" y="${y + 20}" font-family="DejaVu Sans Mono, monospace" font-size="16">[karekod basılamaz]</text>`);
        y += 24;
      }
    } else if (block.type === "feed") {
      y += block.lines * 24;
    } else if (block.type === "cut") {
      parts.push(`<line x1="0" y1="${y + 6}" x2="${paperDots}" y2="${y + 6}" stroke="black" stroke-dasharray="8 6"/>`);
      y += 12;
    }
  }
  return `<svg xmlns="http://www.w3.org/2000/svg" width="${paperDots}" height="${y + 10}"><rect width="100%" height="100%" fill="white"/><g fill="black">${parts.join("")}</g></svg>`;
}

/** Paper width in dots: 384 (58 mm) unless some line needs the 576 of 80 mm paper. */
export function paperDots(blocks) {
  const widest = Math.max(0, ...blocks.filter((b) => b.type === "text").map((b) => [...b.text].length * (b.font === "B" ? 9 : 12)));
  return widest > 384 ? 576 : 384;
}

/** A PNG picture of the paper; rsvg-convert (librsvg2-bin) draws the SVG. */
export function toPng(blocks) {
  return new Promise((resolve, reject) => {
    const child = spawn("rsvg-convert", ["--format", "png"], { stdio: ["pipe", "pipe", "pipe"] });
    const out = [];
    let errors = "";
    child.stdout.on("data", (d) => out.push(d));
    child.stderr.on("data", (d) => (errors += d));
    child.on("error", (e) => reject(new Error(`rsvg-convert çalıştırılamadı (librsvg2-bin kurulu mu?): ${e.message}`)));
    child.on("close", (code) => (code === 0 ? resolve(Buffer.concat(out)) : reject(new Error(`rsvg-convert: ${errors.trim() || code}`))));
    child.stdin.on("error", () => {});
    child.stdin.end(toSvg(blocks, paperDots(blocks)));
  });
}

if (process.argv[1] && import.meta.url.endsWith(process.argv[1].split("/").pop())) {
  const [input, output] = process.argv.slice(2);
  if (!input) {
    console.error("kullanım: escposView.mjs fiş.bin [fiş.png]");
    process.exit(2);
  }
  const blocks = decode([...readFileSync(input)]);
  console.log(toLines(blocks).join("\n"));
  if (output) writeFileSync(output, await toPng(blocks));
}
