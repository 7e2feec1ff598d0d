// Thin wrapper over the desktop host's bridge (window.__VELMOR_HOST__), with
// browser fallbacks so the same interface runs in an ordinary browser.

interface HostBridge {
  invoke(command: string, argsJson: string): Promise<string>;
  listen(event: string, handler: (payloadJson: string) => void): number;
  unlisten(id: number): void;
  setTitle(title: string): void;
  setFullscreen(on: boolean): void;
}

declare global {
  interface Window {
    __VELMOR_DESKTOP__?: { version: string };
    __VELMOR_HOST__?: HostBridge;
  }
}

function bridge(): HostBridge | null {
  return typeof window !== "undefined" && window.__VELMOR_HOST__ ? window.__VELMOR_HOST__ : null;
}

/** True inside the desktop program (the host defines its marker before any script runs). */
export function isDesktop(): boolean {
  return typeof window !== "undefined" && !!window.__VELMOR_DESKTOP__ && !!window.__VELMOR_HOST__;
}

/** Desktop version text, or null in a browser. */
export function desktopVersion(): string | null {
  return isDesktop() ? window.__VELMOR_DESKTOP__!.version : null;
}

/**
 * Runs a native command of the host. Resolves with the parsed JSON result;
 * rejects with an Error whose message is the host's plain Turkish text.
 * In a browser the command does not exist and the call rejects.
 */
export async function invoke<T = unknown>(command: string, args: Record<string, unknown> = {}): Promise<T> {
  const host = isDesktop() ? bridge() : null;
  if (!host) throw new Error("Bu işlem yalnızca masaüstü uygulamasında çalışır.");
  let text: string;
  try {
    text = await host.invoke(command, JSON.stringify(args));
  } catch (failure) {
    throw new Error(typeof failure === "string" ? failure : failure instanceof Error ? failure.message : String(failure));
  }
  return (text === "" ? null : JSON.parse(text)) as T;
}

/**
 * Subscribes to a host event ("callerid:call", ...). The handler gets the parsed
 * payload. Returns the unsubscribe action; in a browser nothing ever arrives.
 */
export function listen<T = unknown>(event: string, handler: (payload: T) => void): () => void {
  const host = isDesktop() ? bridge() : null;
  if (!host) return () => {};
  const id = host.listen(event, (payloadJson) => {
    let payload: T;
    try {
      payload = JSON.parse(payloadJson) as T;
    } catch {
      return;
    }
    handler(payload);
  });
  return () => host.unlisten(id);
}

/** Sets the page title and, inside the desktop host, the window title. Failures are ignored. */
export function setWindowTitle(title: string): void {
  try {
    document.title = title;
  } catch {
    /* ignored */
  }
  const host = isDesktop() ? bridge() : null;
  if (!host) return;
  try {
    host.setTitle(title);
  } catch {
    /* ignored */
  }
}

/** Switches full screen: the host window on the desktop, the browser's own request elsewhere. */
export async function setFullscreen(on: boolean): Promise<void> {
  const host = isDesktop() ? bridge() : null;
  if (host) {
    host.setFullscreen(on);
    return;
  }
  if (on) {
    if (!document.fullscreenElement) await document.documentElement.requestFullscreen();
  } else if (document.fullscreenElement) {
    await document.exitFullscreen();
  }
}
