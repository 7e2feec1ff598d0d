// The order screen in a real browser page for `order-entry.browser.mjs`: opens
// it over the 2,000-product menu and times search keystrokes, each until the
// updated card list is laid out.
import { flushSync } from "react-dom";
import { createRoot } from "react-dom/client";
import { normalizeCategories } from "../../ui/catalog/records";
import { saveCatalog } from "../../ui/catalog/store";
import "../../ui/core/base.css";
import { OrderEntryScreen } from "../../ui/tables/orderEntry/OrderEntryScreen";
import { rawCatalog } from "../catalogFixture";

const props = {
  restaurantId: "bench",
  zone: { id: "z1", name: "Salon", tables: [{ id: "t1", name: "Masa 1", active: true }] },
  table: { id: "t1", name: "Masa 1", active: true },
  label: "Salon / Masa 1",
  operator: { name: "Ayşe", roleCode: "garson", roleName: "Garson" },
  onClose: () => undefined,
};

saveCatalog("bench", normalizeCategories(rawCatalog(2000, 20)));
const container = document.getElementById("root")!;
const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;

async function run(rounds: number) {
  const open: number[] = [];
  const keys: number[] = [];
  const texts = ["i", "İs", "işk", "dür", "ŞİŞ", "köf", "ku", "a", ""];
  for (let r = 0; r < rounds; r++) {
    const root = createRoot(container);
    let t = performance.now();
    flushSync(() => root.render(<OrderEntryScreen {...props} />));
    void document.body.offsetHeight; // style and layout of the first page of cards
    open.push(performance.now() - t);
    const search = container.querySelector<HTMLInputElement>(".vp-oe-search")!;
    for (const text of texts) {
      t = performance.now();
      setValue.call(search, text);
      search.dispatchEvent(new Event("input", { bubbles: true }));
      await Promise.resolve();
      void document.body.offsetHeight;
      keys.push(performance.now() - t);
    }
    root.unmount();
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
  return { open, keys, cards: container.childElementCount };
}

(window as unknown as { runBench: typeof run }).runBench = run;
