// Day/night display settings and the page appearance preferences.
import { DEVICE_KEYS, isRecord, readJson, writeJson } from "./storage";

export interface ThemeSettings {
  mode: "day" | "night";
  auto: boolean;
  dayStart: string;
  nightStart: string;
}

export const DEFAULT_THEME: ThemeSettings = { mode: "day", auto: false, dayStart: "07:00", nightStart: "19:00" };

const TIME_PATTERN = /^([01]\d|2[0-3]):[0-5]\d$/;

function validTime(value: unknown, fallback: string): string {
  return typeof value === "string" && TIME_PATTERN.test(value) ? value : fallback;
}

/** Normalises a stored theme value; anything unusable reads as the defaults. */
export function normaliseTheme(value: unknown): ThemeSettings {
  if (!isRecord(value)) return { ...DEFAULT_THEME };
  const dayStart = validTime(value.dayStart, DEFAULT_THEME.dayStart);
  const nightStart = validTime(value.nightStart, DEFAULT_THEME.nightStart);
  return {
    mode: value.mode === "night" ? "night" : "day",
    auto: value.auto === true && dayStart !== nightStart,
    dayStart,
    nightStart,
  };
}

export function readTheme(): ThemeSettings {
  return normaliseTheme(readJson(DEVICE_KEYS.theme));
}

export function writeTheme(settings: ThemeSettings): void {
  writeJson(DEVICE_KEYS.theme, settings);
}

function minutes(time: string): number {
  return Number(time.slice(0, 2)) * 60 + Number(time.slice(3, 5));
}

/** Night when automatic and outside [dayStart, nightStart) (which may wrap past midnight), or when the mode says so. */
export function isNight(settings: ThemeSettings, now: Date): boolean {
  if (!settings.auto) return settings.mode === "night";
  const start = minutes(settings.dayStart);
  const end = minutes(settings.nightStart);
  if (start === end) return false;
  const current = now.getHours() * 60 + now.getMinutes();
  const inDay = start < end ? current >= start && current < end : current >= start || current < end;
  return !inDay;
}

export type CardSize = "small" | "medium" | "large";

export interface AppearanceSettings {
  cardSize: CardSize;
  showImages: boolean;
  fullscreen: boolean;
}

export function normaliseAppearance(value: unknown): AppearanceSettings {
  const record = isRecord(value) ? value : {};
  const cardSize = record.cardSize === "small" || record.cardSize === "large" ? record.cardSize : "medium";
  return { cardSize, showImages: record.showImages !== false, fullscreen: record.fullscreen === true };
}

export function readAppearance(): AppearanceSettings {
  return normaliseAppearance(readJson(DEVICE_KEYS.appearance));
}

const CARD_SIZES: Record<CardSize, { card: number; picture: number }> = {
  small: { card: 108, picture: 56 },
  medium: { card: 128, picture: 74 },
  large: { card: 168, picture: 104 },
};

/** Puts the appearance on the page as CSS variables and a class that hides product pictures. */
export function applyAppearance(settings: AppearanceSettings, root: HTMLElement = document.documentElement): void {
  const size = CARD_SIZES[settings.cardSize];
  root.style.setProperty("--vp-card-min-width", `${size.card}px`);
  root.style.setProperty("--vp-card-picture-height", `${size.picture}px`);
  root.classList.toggle("vp-hide-product-pictures", !settings.showImages);
}
