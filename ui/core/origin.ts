// Where the back end lives. Inside the desktop host and on the Vite dev server
// the build setting is used; a page the server itself serves over http(s)
// talks to its own origin.
import { isDesktop } from "./host";

const DEFAULT_ORIGIN = "http://127.0.0.1:3001";

function trimOrigin(value: string): string {
  return value.replace(/\/+$/, "");
}

export function buildApiOrigin(): string {
  const configured = import.meta.env.VITE_VELMOR_API_ORIGIN;
  return trimOrigin(typeof configured === "string" && configured.trim() !== "" ? configured.trim() : DEFAULT_ORIGIN);
}

export function apiOrigin(): string {
  if (isDesktop() || typeof location === "undefined") return buildApiOrigin();
  const { protocol, port, origin } = location;
  if ((protocol === "http:" || protocol === "https:") && port !== "5173") return trimOrigin(origin);
  return buildApiOrigin();
}
