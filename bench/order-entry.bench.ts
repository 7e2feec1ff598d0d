// The table order screen over the 2,000-product menu: opening it (first
// render with every card) and one search keystroke (from the input event to
// the updated card list in the document). Compare with one frame, 16 ms.
//
// Run from the repository root: npx vitest bench --run --config ui/vite.config.ts --dir bench order-entry
import { act, cleanup, fireEvent, render } from "@testing-library/react";
import { createElement } from "react";
import { bench, describe } from "vitest";
import { normalizeCategories } from "../ui/catalog/records";
import { saveCatalog } from "../ui/catalog/store";
import { OrderEntryScreen } from "../ui/tables/orderEntry/OrderEntryScreen";
import { rawCatalog } from "./catalogFixture";

const RESTAURANT = "bench";
saveCatalog(RESTAURANT, normalizeCategories(rawCatalog(2000, 20)));

const screenProps = {
  restaurantId: RESTAURANT,
  zone: { id: "z1", name: "Salon", tables: [{ id: "t1", name: "Masa 1", active: true }] },
  table: { id: "t1", name: "Masa 1", active: true },
  label: "Salon / Masa 1",
  operator: { name: "Ayşe", roleCode: "garson", roleName: "Garson" },
  onClose: () => undefined,
};

function openScreen() {
  let view!: ReturnType<typeof render>;
  act(() => {
    view = render(createElement(OrderEntryScreen, screenProps));
  });
  return view;
}

describe("order screen, 2,000 products (budget: one frame = 16 ms)", () => {
  bench("opening the screen", () => {
    openScreen();
    cleanup();
  });

  let search: HTMLInputElement | null = null;
  let n = 0;
  const texts = ["i", "İs", "işk", "dür", "ŞİŞ", "köf", "ku", "a"];
  bench(
    "one search keystroke → updated list",
    () => {
      act(() => {
        fireEvent.change(search!, { target: { value: texts[n++ % texts.length] } });
      });
    },
    {
      setup: () => {
        cleanup();
        search = openScreen().getByPlaceholderText("Ürün ara...") as HTMLInputElement;
      },
      teardown: () => cleanup(),
    },
  );
});
