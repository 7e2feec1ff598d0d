// The kitchen buffer of one open table: sent 6 s after the last change, and at
// once when the screen goes away or the page is hidden or left (a phone locked,
// a tab or window closed), so that no ordered dish misses the kitchen.

import { useEffect, useRef, useState } from "react";
import { newId } from "../../core/device";
import { KitchenBuffer } from "./kitchenBuffer";
import { sendKitchenTicket } from "./kitchenSend";
import { kitchenItems, kitchenSheet, kitchenTitle } from "./kitchenTicket";
import { currentLines } from "./orderActions";

export function tableKitchenBuffer(restaurantId: string, tableId: string, label: () => string): KitchenBuffer {
  return new KitchenBuffer((units) => {
    const items = kitchenItems(currentLines(restaurantId, tableId), units);
    if (items.length === 0) return;
    const sheet = kitchenSheet(tableId, label(), items, new Date());
    void sendKitchenTicket(restaurantId, { eventKey: newId(), title: kitchenTitle(label()), sheet });
  });
}

/** The buffer lives as long as the screen of one table (the screen is keyed by table). */
export function useKitchenBuffer(restaurantId: string, tableId: string, label: string): KitchenBuffer {
  const labelRef = useRef(label);
  labelRef.current = label;
  const [buffer] = useState(() => tableKitchenBuffer(restaurantId, tableId, () => labelRef.current));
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
  return buffer;
}
