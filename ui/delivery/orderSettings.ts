// This computer's order settings per restaurant: the new-order sound and the
// automatic status steps, read with a default for every damaged field.

import { emitWindowEvent, isRecord, readJson, restaurantKey, RESTAURANT_KEYS, WINDOW_EVENTS, writeJson } from "../core/storage";

export type DefaultPayment = "Kapıda Nakit" | "Kapıda Kart" | "Online";

export interface AutoStep {
  enabled: boolean;
  minutes: number;
}

export interface OrderSettings {
  sound: boolean;
  soundId: number;
  volume: number;
  defaultPayment: DefaultPayment;
  autoStatus: { prepared: AutoStep; onTheWay: AutoStep; delivered: AutoStep };
}

export type AutoStepName = keyof OrderSettings["autoStatus"];

export const AUTO_STEP_DEFAULT_MINUTES: Readonly<Record<AutoStepName, number>> = { prepared: 10, onTheWay: 20, delivered: 40 };

/** The steps in the order an order climbs them, with the status each leads to. */
export const AUTO_STEPS: ReadonlyArray<{ name: AutoStepName; target: number }> = [
  { name: "prepared", target: 2 },
  { name: "onTheWay", target: 3 },
  { name: "delivered", target: 4 },
];

export const DEFAULT_PAYMENTS: readonly DefaultPayment[] = ["Kapıda Nakit", "Kapıda Kart", "Online"];

export const SOUND_COUNT = 7;

export function clampMinutes(value: number): number {
  return Math.min(600, Math.max(1, Math.round(value)));
}

function readStep(value: unknown, name: AutoStepName): AutoStep {
  const step = isRecord(value) ? value : {};
  const minutes = step.minutes;
  return {
    enabled: step.enabled === true,
    minutes: Number.isInteger(minutes) && (minutes as number) >= 1 && (minutes as number) <= 600 ? (minutes as number) : AUTO_STEP_DEFAULT_MINUTES[name],
  };
}

export function normalizeOrderSettings(value: unknown): OrderSettings {
  const v = isRecord(value) ? value : {};
  const auto = isRecord(v.autoStatus) ? v.autoStatus : {};
  const soundId = v.soundId;
  const volume = v.volume;
  return {
    sound: typeof v.sound === "boolean" ? v.sound : true,
    soundId: Number.isInteger(soundId) && (soundId as number) >= 1 && (soundId as number) <= SOUND_COUNT ? (soundId as number) : 1,
    volume: typeof volume === "number" && volume >= 0.1 && volume <= 1 ? volume : 1,
    defaultPayment: DEFAULT_PAYMENTS.includes(v.defaultPayment as DefaultPayment) ? (v.defaultPayment as DefaultPayment) : "Kapıda Nakit",
    autoStatus: {
      prepared: readStep(auto.prepared, "prepared"),
      onTheWay: readStep(auto.onTheWay, "onTheWay"),
      delivered: readStep(auto.delivered, "delivered"),
    },
  };
}

const keyOf = (restaurantId: string | null | undefined) => restaurantKey(RESTAURANT_KEYS.orderSettings, restaurantId);

export function readOrderSettings(restaurantId: string | null | undefined): OrderSettings {
  return normalizeOrderSettings(readJson(keyOf(restaurantId)));
}

export function writeOrderSettings(restaurantId: string | null | undefined, settings: OrderSettings): void {
  writeJson(keyOf(restaurantId), settings);
  emitWindowEvent(WINDOW_EVENTS.settingsChanged);
}

/** True when two enabled steps do not have strictly increasing minutes in climbing order. */
export function stepsOutOfOrder(auto: OrderSettings["autoStatus"]): boolean {
  const enabled = AUTO_STEPS.map((s) => auto[s.name]).filter((s) => s.enabled);
  return enabled.some((step, i) => i > 0 && step.minutes <= enabled[i - 1].minutes);
}
