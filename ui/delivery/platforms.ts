// Who delivered an order (provider) and which of the board's five platform
// keys it belongs to. Names are matched through platformMatchKey so that any
// ordinary spelling (upper case, Turkish İ/ı, "Yemek Sepeti") is recognised.

import { clip, lowerTr, platformMatchKey } from "./packageText";

export interface OrderProvider {
  slug: string;
  kaynak: string;
  alici: string;
}

export const PROVIDERS = {
  manual: { slug: "manual", kaynak: "Manuel Sipariş", alici: "manual" },
  getir: { slug: "getir", kaynak: "Getir Yemek", alici: "getir" },
  trendyol: { slug: "ty", kaynak: "Trendyol ( UberEats )", alici: "trendyol" },
  yemeksepeti: { slug: "ys", kaynak: "Yemek Sepeti", alici: "ys" },
  migros: { slug: "migros", kaynak: "Migros Yemek", alici: "migros" },
} as const satisfies Record<string, OrderProvider>;

export function isManualPlatform(platform: string): boolean {
  return platform === "Manuel" || platform === "manual";
}

/** Provider from the platform name and the app name that sent it. */
export function resolveProvider(platform: string, appName: string): OrderProvider {
  const p = platformMatchKey(platform);
  if (p.includes("trendyol") && appName === "Galaxy") return { ...PROVIDERS.getir };
  if (p.includes("trendyol")) return { ...PROVIDERS.trendyol };
  if (p === "getir") return { ...PROVIDERS.getir };
  if (p === "yemeksepeti" || p === "ys") return { ...PROVIDERS.yemeksepeti };
  if (p === "migros") return { ...PROVIDERS.migros };
  if (p === "manual" || p === "manuel") return { ...PROVIDERS.manual };
  const lower = lowerTr(platform);
  return { slug: clip(lower, 40), kaynak: clip(platform, 80), alici: clip(lower, 40) };
}

export type PlatformKey = "GetirYemek" | "Trendyol" | "Yemeksepeti" | "MigrosYemek" | "Manuel";

export const PLATFORM_LABELS: Readonly<Record<PlatformKey, string>> = {
  GetirYemek: "Getir Yemek",
  Trendyol: "Trendyol ( UberEats )",
  Yemeksepeti: "Yemeksepeti",
  MigrosYemek: "Migros Yemek",
  Manuel: "Manuel",
};

export function platformLabel(key: unknown): string {
  return typeof key === "string" && key !== "Manuel" && key in PLATFORM_LABELS ? PLATFORM_LABELS[key as PlatformKey] : "Manuel";
}

// A known platform provider decides the key, so that the key always agrees with the provider.
const KEY_BY_SLUG: Readonly<Record<string, PlatformKey>> = {
  getir: "GetirYemek",
  ty: "Trendyol",
  ys: "Yemeksepeti",
  migros: "MigrosYemek",
};

export function platformKeyOf(order: {
  orderSource: { sourceApp: string; platform: string };
  provider: OrderProvider;
}): PlatformKey {
  if (order.orderSource.sourceApp === "Galaxy" || order.provider.kaynak === "Getir Yemek") return "GetirYemek";
  const bySlug = KEY_BY_SLUG[order.provider.slug];
  if (bySlug) return bySlug;
  const p = platformMatchKey(order.orderSource.platform);
  if (p.includes("trendyol")) return "Trendyol";
  if (p.includes("yemeksepeti")) return "Yemeksepeti";
  if (p.includes("getir")) return "GetirYemek";
  if (p.includes("migros")) return "MigrosYemek";
  return "Manuel";
}
