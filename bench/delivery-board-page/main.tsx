// The order board with 800 open orders and the phone order's customer dialog over
// their directory, in a real browser page for `delivery-board.browser.mjs`: times a
// search keystroke and a phone keystroke, each until the page is laid out again.
import { flushSync } from "react-dom";
import { createRoot } from "react-dom/client";
import "../../ui/core/base.css";
import { CustomerDialog } from "../../ui/delivery/CustomerDialog";
import { PackageBoard } from "../../ui/delivery/PackageBoard";
import { normalizePackages } from "../../ui/delivery/normalizePackage";
import { toPackageRow } from "../../ui/delivery/orderSheet";
import { buildDirectory } from "../../ui/delivery/phoneOrder";

const PLATFORMS = ["Trendyol", "Getir", "Yemeksepeti", "Migros", "manual"];
const NAMES = ["Ayşe Yılmaz", "Mehmet Öztürk", "Zeynep Çelik", "Ali Şahin", "Gülşen Doğan", "İbrahim Kaya", "Işıl Ünal", "Çağrı Er"];
const DISTRICTS = ["Kadıköy", "Beşiktaş", "Çankaya", "Karşıyaka", "Üsküdar"];

const payloads = Array.from({ length: 800 }, (_, i) => ({
  id: `o-${i}`,
  orderNumber: String(1001 + i),
  orderDate: Date.now() - i * 60_000,
  velmorPosId: String(1000000001 + i),
  status: i % 4,
  totalPrice: 100 + (i % 50) * 7,
  paymentMethod: [4, 5, 6][i % 3],
  orderSource: { type: PLATFORMS[i % 5], platform: PLATFORMS[i % 5] },
  client: { name: `${NAMES[i % NAMES.length]} ${i}` },
  address: { address1: `Bağdat Cad. No: ${i}`, district: DISTRICTS[i % 5], city: "İstanbul", phone: `0532 ${String(1000000 + i * 37).slice(0, 3)} ${String(i).padStart(4, "0")}` },
  products: [{ id: `p-${i}`, count: 1 + (i % 3), name: { tr: "Adana Dürüm" }, price: 100 }],
}));
const orders = normalizePackages(payloads);

// The board reads its list from the server; here the page answers it.
window.fetch = async (input: RequestInfo | URL) => {
  const url = new URL(String(input), location.href);
  if (url.pathname === "/auth/business/packages") return new Response(JSON.stringify({ orders: payloads }), { status: 200 });
  return new Response("{}", { status: 404 });
};

const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;
const frame = () => new Promise((resolve) => setTimeout(resolve, 0));

async function typeEach(input: HTMLInputElement, texts: readonly string[], into: number[]) {
  for (const text of texts) {
    const t = performance.now();
    setValue.call(input, text);
    flushSync(() => input.dispatchEvent(new Event("input", { bubbles: true })));
    void document.body.offsetHeight;
    into.push(performance.now() - t);
    await frame();
  }
}

async function run(rounds: number) {
  const search: number[] = [];
  const phone: number[] = [];
  const board = createRoot(document.getElementById("root")!);
  flushSync(() => board.render(<PackageBoard restaurantId="bench" restaurantName="Bench" />));
  while (!document.body.textContent?.includes("800 sipariş gösteriliyor") && !document.body.textContent?.includes("sipariş gösteriliyor")) await frame();
  for (let i = 0; i < 50 && !document.body.textContent?.includes("600 sipariş"); i++) await frame();
  const searchInput = document.querySelector<HTMLInputElement>(".vp-board-search")!;
  const directory = buildDirectory(orders.map(toPackageRow));
  const dialogRoot = createRoot(document.getElementById("dialog")!);
  const empty = { form: { phone: "", name: "", address: "", note: "" }, matched: null, addresses: [], selected: null, addressEntry: true };
  for (let r = 0; r < rounds; r++) {
    await typeEach(searchInput, ["k", "ka", "kad", "kadı", "kadık", "", "a", "ay", "ayş", "ayşe", "", "10000", ""], search);
    flushSync(() => dialogRoot.render(<CustomerDialog key={r} directory={directory} initial={empty} onCancel={() => {}} onConfirm={() => {}} />));
    const phoneInput = document.querySelector<HTMLInputElement>('input[type="tel"]')!;
    phoneInput.focus();
    await typeEach(phoneInput, ["0", "05", "053", "0532", "0532 1", "0532 10", "0532 100", "0532 1000", "0532 1000 0", "0532 1000 00", ""], phone);
  }
  dialogRoot.unmount();
  board.unmount();
  return { search, phone };
}

(window as unknown as { runBench: typeof run }).runBench = run;
