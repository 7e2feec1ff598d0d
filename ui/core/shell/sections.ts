// The sections of the main shell. The composition root (ui/app) registers each
// section's screen in `sectionViews`; until then the shell shows a plain page
// with its name.
import type { ComponentType } from "react";
import type { BusinessScope, BusinessSession, RestaurantAccess } from "../session";
import type { StaffOperator } from "../staffPin/operator";
import type { ThemeSettings } from "../theme";

export type SectionId =
  | "tracking"
  | "quick"
  | "tables"
  | "package"
  | "reports"
  | "settings"
  | "integration"
  | "stores"
  | "cash"
  | "catalog"
  | "accounts"
  | "staffOps"
  | "support"
  | "eInvoice"
  | "qr"
  | "cashOps";

export const SECTION_LABELS: Record<SectionId, string> = {
  tracking: "Masa Takibi",
  quick: "Hızlı Satış",
  tables: "Masa Hesapları",
  package: "Paket Servis",
  reports: "Raporlar",
  settings: "Ayarlar",
  integration: "Entegrasyon",
  stores: "Restoranlar",
  cash: "Kasa Yönetimi",
  catalog: "Ürün Yönetimi",
  accounts: "Cari Hesap",
  staffOps: "Personel İşlemleri",
  support: "Teknik Talep",
  eInvoice: "E-Fatura Entegrasyon",
  qr: "QR İşlemleri",
  cashOps: "Kasa İşlemleri",
};

/** Tile rows of the home screen under the wide "Kasa İşlemleri" button; null is an empty tile. */
export const TILE_ROWS: Array<Array<SectionId | null>> = [
  ["tracking", "quick", "tables"],
  ["package", "reports", "settings"],
  ["integration", "stores", "cash"],
  ["catalog", "accounts", "staffOps"],
  ["support", "eInvoice", "qr"],
  [null, null, null],
];

/** Sections that need the internet: an offline banner stands above them. */
export const ONLINE_SECTIONS: ReadonlySet<string> = new Set<SectionId>([
  "package",
  "reports",
  "integration",
  "eInvoice",
  "qr",
  "staffOps",
  "support",
  "stores",
]);

export const OFFLINE_BANNER_TEXT =
  "İnternet yok. Bu ekran internet bağlantısı ister; bağlantı gelene kadar yeni işlem yapılamayabilir. Satış ve kasa işlemleri çevrimdışı çalışmaya devam eder.";

export interface SectionProps {
  night: boolean;
  session: BusinessSession;
  restaurant: RestaurantAccess;
  scope: BusinessScope;
  /** The selected branch's name, else the first branch's, else "Merkez". */
  branchName: string;
  online: boolean;
  /** Returns to the tile menu (in the waiter shell: logs out). */
  onBack(): void;
  /** Set only in the waiter shell, which shows the table tracking screen alone. */
  embedded?: boolean;
  onLogout?: () => void;
  /** Behind a staff PIN lock: who unlocked it, and how to return to the lock at once. */
  operator?: StaffOperator;
  onLock?: () => void;
  /** The appearance settings, which the settings section edits. */
  theme: ThemeSettings;
  onThemeChange(next: ThemeSettings): void;
}

export const sectionViews: Partial<Record<SectionId, ComponentType<SectionProps>>> = {};

/** Sections that open behind the staff PIN lock, with the lock's title. */
export const PIN_SECTIONS: Partial<Record<SectionId, string>> = {};

/** Unsent table changes of a restaurant, counted by the table feature for the sync badge. */
export const shellSources: { useTableChanges(restaurantId: string | null): number } = {
  useTableChanges: () => 0,
};
