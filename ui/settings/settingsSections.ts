// Sub-sections of the settings menu. The composition root (ui/app) registers
// each screen in `settingsViews`; until then the menu shows a plain page with its label.
import type { ComponentType } from "react";
import type { SectionProps } from "../core/shell/sections";
import type { ThemeSettings } from "../core/theme";

export type SettingsSectionId =
  | "appearance"
  | "tables"
  | "products"
  | "users"
  | "orders"
  | "payments"
  | "printer"
  | "qr"
  | "devices"
  | "callerid";

export interface SettingsSection {
  id: SettingsSectionId;
  label: string;
  /** Opens only after the owner's staff PIN. */
  guarded: boolean;
  /** Saves the owner's settings: under another account's login it opens only after the owner's PIN. */
  ownerWrites?: boolean;
}

export const SETTINGS_SECTIONS: SettingsSection[] = [
  { id: "appearance", label: "Görünüm", guarded: false },
  { id: "tables", label: "Masa Yönetimi", guarded: false, ownerWrites: true },
  { id: "products", label: "Ürünler", guarded: false, ownerWrites: true },
  { id: "users", label: "Kullanıcı Yönetimi", guarded: true },
  { id: "orders", label: "Sipariş", guarded: false },
  { id: "payments", label: "Ödeme Türleri", guarded: false },
  { id: "printer", label: "Yazıcı", guarded: false, ownerWrites: true },
  { id: "qr", label: "QR Menü", guarded: true },
  { id: "devices", label: "Bilgisayarlar", guarded: true },
  { id: "callerid", label: "Caller ID", guarded: true },
];

/** Whether the sub-section first asks for the owner's PIN for a login with this role. */
export function ownerPinNeeded(section: SettingsSection, roleCode: string): boolean {
  return section.guarded || (section.ownerWrites === true && roleCode !== "owner");
}

export interface SettingsSectionProps extends Omit<SectionProps, "onBack"> {
  theme: ThemeSettings;
  onThemeChange(next: ThemeSettings): void;
  /** Returns to "Görünüm". */
  onBack(): void;
}

export const settingsViews: Partial<Record<SettingsSectionId, ComponentType<SettingsSectionProps>>> = {};
