// Order-screen cost of a large menu: normalising a 2,000-product catalog as it
// arrives from the server or local storage, deriving the table channel's view,
// and one search keystroke over the product list (Turkish lower case).
//
// Run from the repository root: npx vitest bench --run --config ui/vite.config.ts --dir bench
import { bench, describe } from "vitest";
import { normalizeCategories } from "../ui/catalog/records";
import { categoriesForChannel, turkishKey } from "../ui/catalog/rules";
import { rawCatalog } from "./catalogFixture";

const raw = JSON.parse(JSON.stringify(rawCatalog(2000, 20))) as unknown[];
const normalised = normalizeCategories(raw);
const view = categoriesForChannel(normalised, "table");
const keys = view.flatMap((c) => c.products.map((p) => ({ product: p, key: turkishKey(p.name) })));

describe("catalog of 2,000 products", () => {
  bench("full normalisation", () => {
    normalizeCategories(raw);
  });

  bench("table channel view", () => {
    categoriesForChannel(normalised, "table");
  });

  let n = 0;
  bench("search keystroke over the product list", () => {
    const text = turkishKey(["i", "İs", "işk", "dür", "ŞİŞ"][n++ % 5]);
    view.flatMap((c) => c.products).filter((p) => turkishKey(p.name).includes(text));
  });

  bench("search keystroke with names lower-cased once", () => {
    const text = turkishKey(["i", "İs", "işk", "dür", "ŞİŞ"][n++ % 5]);
    keys.filter((entry) => entry.key.includes(text));
  });
});
