// The realtime connections of a page in Chromium, seen from outside: every
// Engine.IO session the page opens over polling and whether it went over to
// WebSocket. Used by the shell's end-to-end test and by the upgrade benchmark.
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { performance } from "node:perf_hooks";
import { root } from "./support.mjs";

/**
 * Records the page's sessions from now on: sid → { opened, upgraded, closed }
 * (performance.now() of this process; upgraded when the client sent the
 * upgrade packet on the WebSocket of that session).
 */
export function watchRealtime(page) {
  const sessions = new Map();
  const entry = (sid) => {
    if (!sessions.has(sid)) sessions.set(sid, { opened: null, upgraded: null, closed: null });
    return sessions.get(sid);
  };
  page.on("response", async (response) => {
    const url = new URL(response.url());
    const polling = url.pathname.startsWith("/socket.io/") && url.searchParams.get("transport") === "polling";
    if (!polling || url.searchParams.has("sid") || response.request().method() !== "GET") return;
    const at = performance.now();
    const body = await response.text().catch(() => "");
    if (body[0] === "0") entry(JSON.parse(body.slice(1)).sid).opened = at;
  });
  page.on("websocket", (socket) => {
    const sid = new URL(socket.url()).searchParams.get("sid");
    if (!sid) return;
    const session = entry(sid);
    socket.on("framesent", (frame) => {
      if (frame.payload === "5") session.upgraded = performance.now();
    });
    socket.on("close", () => (session.closed = performance.now()));
  });
  return {
    sessions,
    /** True once at least `count` sessions were opened and every open one is on WebSocket. */
    allUpgraded(count) {
      const open = [...sessions.values()].filter((s) => s.opened !== null);
      return open.length >= count && open.every((s) => s.upgraded !== null && s.closed === null);
    },
  };
}

/**
 * Page script that opens `count` more subscriptions of `area` for the selected
 * restaurant the way the interface does (a token from the REST endpoint,
 * polling then WebSocket, credentials, a join 150 ms after every connect),
 * standing in for the shell's other subscribers. Needs window.io (the
 * client's browser build, see `clientScript`).
 */
export async function openSubscriptions({ count, area }) {
  const rest = (path) => fetch(path, { credentials: "include", headers: { "x-velmor-pos": "1" } }).then((r) => r.json());
  const restaurantId = (await rest("/auth/business/session")).selection.restaurantId;
  const open = async () => {
    const { accessToken } = await rest("/auth/business/realtime/access");
    const socket = window.io(location.origin, {
      path: "/socket.io",
      withCredentials: true,
      transports: ["polling", "websocket"],
      reconnectionDelay: 1000,
      reconnectionDelayMax: 8000,
      auth: { token: accessToken },
    });
    socket.on("connect", () =>
      setTimeout(() => socket.timeout(8000).emit(`${area}:join`, { restaurantAccountId: restaurantId }, () => {}), 150),
    );
    return socket;
  };
  window.__velmorExtraSockets = await Promise.all(Array.from({ length: count }, open));
}

/** The official client's browser build, for page.addScriptTag / addInitScript. */
export const clientScript = () => readFileSync(join(root, "node_modules", "socket.io-client", "dist", "socket.io.min.js"), "utf8");
