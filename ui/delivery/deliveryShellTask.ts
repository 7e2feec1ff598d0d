// The delivery watchers as a task of the main shell: new orders become a
// notification (unless the board is on screen) and the automatic steps run.

import type { ShellTask } from "../core/backgroundTasks";
import { isDesktop } from "../core/host";
import { formatLira } from "../core/money";
import type { ToastInput } from "../core/toasts";
import { unlockSoundsOnFirstGesture } from "./notificationSound";
import { watchAutoStatus, watchNewOrders, type NewOrder } from "./orderWatcher";
import { isManualPlatform } from "./platforms";

export function newOrderToast(orders: readonly NewOrder[]): ToastInput {
  if (orders.length === 1) {
    const [o] = orders;
    const platform = isManualPlatform(o.platform) ? "Manuel" : o.platform;
    return { title: "Yeni sipariş geldi", detail: `#${o.number} · ${platform} · ${formatLira(o.total)}`, target: "package" };
  }
  return { title: `${orders.length} yeni sipariş geldi`, detail: "Paket Servis ekranında görüntüleyin", target: "package" };
}

export const deliveryWatchTask: ShellTask = {
  shells: ["main"],
  start(context) {
    const restaurantId = context.restaurant.id;
    // The desktop host plays without a gesture; a browser needs one first.
    const stopUnlock = isDesktop() ? () => {} : unlockSoundsOnFirstGesture();
    const stopNew = watchNewOrders(restaurantId, (orders) => {
      if (context.currentSection() !== "package") context.notify(newOrderToast(orders));
    });
    const stopAuto = watchAutoStatus(restaurantId);
    return () => {
      stopAuto();
      stopNew();
      stopUnlock();
    };
  },
};
