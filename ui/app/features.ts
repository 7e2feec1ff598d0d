// The composition root: the one place that knows every feature. It fills the
// shell's lists (sections, settings pages, background tasks) that ui/core
// reads, so that core never imports a feature.
import { scopeTasks, shellTasks } from "../core/backgroundTasks";
import { downloadNoticeTask } from "../core/downloadNotices";
import { startAutoFlush } from "../core/outbox";
import { PIN_SECTIONS, sectionViews, shellSources } from "../core/shell/sections";
import { cashBaseTask, cashPrefetchTask } from "../cash/cashApi";
import { CashOpsScreen } from "../cash/CashOpsScreen";
import { catalogShellTask } from "../catalog/sync";
import { picturePumpTask } from "../catalog/pictures/pumpPictures";
import { ProductSettingsPage } from "../catalog/management/ProductSettingsPage";
import { deliveryWatchTask } from "../delivery/deliveryShellTask";
import { OrderSettingsPage } from "../delivery/OrderSettingsPage";
import { PackageSection } from "../delivery/PackageSection";
import { printAgentShellTask } from "../printing/printAgent";
import { PrinterSettingsPage } from "../printing/PrinterSettingsPage";
import { reportCacheTask } from "../reports/reportCache";
import { SettingsMenu } from "../settings/SettingsMenu";
import { settingsViews } from "../settings/settingsSections";
import { UsersPage } from "../settings/users/UsersPage";
import { CashDeskScreen, TableAccountsScreen } from "../tables/cashDesk/CashDeskScreen";
import { pendingPaymentTask } from "../tables/cashDesk/payTable";
import { LayoutEditorPage } from "../tables/layoutEditor/LayoutEditorPage";
import { kitchenResendTask } from "../tables/orderEntry/kitchenSend";
import { PaymentMethodsPage } from "../tables/PaymentMethodsPage";
import { QuickSaleSection } from "../tables/quickSale/QuickSaleSection";
import { TableMapScreen } from "../tables/tableMap/TableMapScreen";
import { tableSyncTask, useTablePendingCount } from "../tables/useTableSync";
import { lazySection } from "./lazySection";

let installed = false;

/** Registers every feature with the shell; the entry pages call it once before drawing. */
export function installFeatures(): void {
  if (installed) return;
  installed = true;

  Object.assign(sectionViews, {
    tracking: TableMapScreen,
    settings: SettingsMenu,
    cashOps: CashOpsScreen,
    cash: CashDeskScreen,
    tables: TableAccountsScreen,
    quick: QuickSaleSection,
    reports: lazySection(() => import("../reports/ReportsSection").then((m) => m.ReportsSection)),
    package: PackageSection,
    catalog: lazySection(() => import("../catalog/management/CatalogSection").then((m) => m.CatalogSection)),
  });
  Object.assign(PIN_SECTIONS, {
    tracking: "Masa Takibi",
    cashOps: "Kasa İşlemleri",
    cash: "Kasa",
    tables: "Masalar",
    quick: "Hızlı Satış",
  });
  Object.assign(settingsViews, {
    tables: LayoutEditorPage,
    payments: PaymentMethodsPage,
    printer: PrinterSettingsPage,
    users: UsersPage,
    orders: OrderSettingsPage,
    products: ProductSettingsPage,
  });

  scopeTasks.push(
    { where: "app", start: startAutoFlush },
    cashBaseTask,
    cashPrefetchTask,
    pendingPaymentTask,
    reportCacheTask,
  );
  shellTasks.push(
    catalogShellTask,
    tableSyncTask,
    printAgentShellTask,
    kitchenResendTask,
    downloadNoticeTask,
    deliveryWatchTask,
    picturePumpTask,
  );

  shellSources.useTableChanges = (restaurantId) => useTablePendingCount(restaurantId).count;
}
