// Identity of this computer towards the back end: id, name, platform.
import { invoke, isDesktop } from "./host";
import { DEVICE_KEYS, cleanText, readText, removeKey, storageUsable, writeText } from "./storage";

const DEVICE_ID_PATTERN = /^[A-Za-z0-9_-]{8,80}$/;
const NAME_MAX = 60;

function randomHex(length: number): string {
  const bytes = new Uint8Array(Math.ceil(length / 2));
  if (typeof crypto !== "undefined" && typeof crypto.getRandomValues === "function") {
    crypto.getRandomValues(bytes);
  } else {
    for (let i = 0; i < bytes.length; i++) bytes[i] = Math.floor(Math.random() * 256);
  }
  return Array.from(bytes, (b) => b.toString(16).padStart(2, "0")).join("").slice(0, length);
}

/** A random UUID, or a time-and-random id where the page cannot make one. */
export function newId(): string {
  if (typeof crypto !== "undefined" && typeof crypto.randomUUID === "function") {
    try {
      return crypto.randomUUID();
    } catch {
      /* not a secure context: fall through */
    }
  }
  return `dev-${Date.now()}-${randomHex(12)}`;
}

// When the store cannot be used, every computer would otherwise share one id
// and collide in print registrations and claims: keep a random one per page.
let memoryId: string | null = null;

/** The device id, created and stored on first use. */
export function getDeviceId(): string {
  const stored = readText(DEVICE_KEYS.deviceId);
  if (stored !== null && DEVICE_ID_PATTERN.test(stored)) return stored;
  if (!storageUsable()) {
    memoryId ??= newId();
    return memoryId;
  }
  const id = newId();
  writeText(DEVICE_KEYS.deviceId, id);
  return id;
}

/** The stored device name, or null. */
export function getStoredDeviceName(): string | null {
  const name = cleanText(readText(DEVICE_KEYS.deviceName), NAME_MAX);
  return name === "" ? null : name;
}

/** The device name for display: the stored name or "Bilgisayar". */
export function getDeviceName(): string {
  return getStoredDeviceName() ?? "Bilgisayar";
}

/** Stores the trimmed name cut to 60 characters; an empty name removes it. */
export function setDeviceName(name: string): void {
  const clean = cleanText(name, NAME_MAX);
  if (clean === "") removeKey(DEVICE_KEYS.deviceName);
  else writeText(DEVICE_KEYS.deviceName, clean);
}

export type PlatformKind = "desktop" | "web";

/** "desktop" inside the desktop host, "web" otherwise. */
export function platformKind(): PlatformKind {
  return isDesktop() ? "desktop" : "web";
}

/** Browser name found in a user-agent text, in a fixed order (Edge and Opera also say Chrome). */
export function browserName(userAgent: string): string {
  if (userAgent.includes("Edg/")) return "Edge";
  if (userAgent.includes("OPR/")) return "Opera";
  if (userAgent.includes("Firefox/")) return "Firefox";
  if (userAgent.includes("Chrome/")) return "Chrome";
  if (userAgent.includes("Safari/")) return "Safari";
  return "Tarayıcı";
}

let defaultName: Promise<string> | null = null;

async function computeDefaultName(): Promise<string> {
  if (!isDesktop()) {
    return `Web POS · ${browserName(typeof navigator === "undefined" ? "" : navigator.userAgent)}`;
  }
  try {
    const name = cleanText(await invoke<unknown>("device_hostname"), NAME_MAX);
    return name === "" ? "Windows POS" : name;
  } catch {
    return "Windows POS";
  }
}

/** The name a device registers with when the user set none; computed once per page. */
export function platformDefaultName(): Promise<string> {
  defaultName ??= computeDefaultName();
  return defaultName;
}

/** The name sent when registering this device: the stored name, else the platform default. */
export async function registrationName(): Promise<string> {
  return getStoredDeviceName() ?? (await platformDefaultName());
}
