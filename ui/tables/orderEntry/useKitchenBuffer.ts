// The kitchen buffer of one open table: sent 6 s after the last change, and at
// once when the screen goes away or the page is hidden or left (a phone locked,
// a tab or window closed), so that no ordered dish misses the kitchen.

import { useEffect, useRef, useState } from "react";
import { newId } from "../../core/device";
import { KitchenBuffer } from "./kitchenBuffer";
import { sendKitchenTicket } from "./kitchenSend";
import { kitchenItems, kitchenSheet, kitchenTitle } from "./kitchenTicket";
import { currentLines } from "./orderActions";

/** Where the waiting units go: the open table, or the table its ticket was moved to. */
export interface KitchenTarget {
  tableId: string;
  label: string;
}

export function tableKitchenBuffer(restaurantId: string, target: () => KitchenTarget): KitchenBuffer {
  return new KitchenBuffer((units) => {
    const { tableId, label } = target();
    const items = kitchenItems(currentLines(restaurantId, tableId), units);
    if (items.length === 0) return;
    const sheet = kitchenSheet(tableId, label, items, new Date());
    void sendKitchenTicket(restaurantId, { eventKey: newId(), title: kitchenTitle(label), sheet });
  });
}

export interface TableKitchen {
  buffer: KitchenBuffer;
  /** The ticket went to another table: what waits goes out now as that table's kitchen ticket. */
  followMove(target: KitchenTarget): void;
}

/** The buffer lives as long as the screen of one table (the screen is keyed by table). */
export function useKitchenBuffer(restaurantId: string, tableId: string, label: string): TableKitchen {
  const moved = useRef<KitchenTarget | null>(null);
  const here = useRef<KitchenTarget>({ tableId, label });
  here.current = { tableId, label };
  const [kitchen] = useState<TableKitchen>(() => {
    const buffer = tableKitchenBuffer(restaurantId, () => moved.current ?? here.current);
    return {
      buffer,
      followMove: (target) => {
        moved.current = target;
        buffer.flush();
      },
    };
  });
  const { buffer } = kitchen;
  useEffect(() => {
    const flush = () => buffer.flush();
    const onVisibility = () => {
      if (document.visibilityState === "hidden") buffer.flush();
    };
    window.addEventListener("pagehide", flush);
    document.addEventListener("visibilitychange", onVisibility);
    return () => {
      window.removeEventListener("pagehide", flush);
      document.removeEventListener("visibilitychange", onVisibility);
      buffer.flush();
    };
  }, [buffer]);
  return kitchen;
}
