import { describe, expect, it, vi } from "vitest";
import { ApiError, NetworkFailure, ServerUnreachableError } from "./api";
import { NO_BUSINESS_NOTICE, recoveryTokenFrom, sessionToState, startBootCheck, type BootDeps, type RootState } from "./boot";
import type { BusinessSession } from "./session";

const restaurant = { id: "r1", name: "", code: "12345", role: "", roleCode: "owner", branches: [], city: "", district: "" };
const withSelection = (profileName: string): BusinessSession => ({
  restaurants: [restaurant],
  selection: { restaurantId: "r1", branchId: null },
  entry: "",
  profileName,
});

/** Boot deps with a manual clock: `outcomes` answer fetchSession in order; timers run on `tick`. */
function harness(outcomes: Array<BusinessSession | null | Error>, cached: BusinessSession | null = null) {
  const timers: Array<{ run: () => void; ms: number }> = [];
  const states: RootState[] = [];
  const waiting: boolean[] = [];
  const deps: BootDeps = {
    fetchSession: vi.fn(async () => {
      const next = outcomes.shift();
      if (next === undefined) throw new Error("no outcome left");
      if (next instanceof Error) throw next;
      return next;
    }),
    readCachedSession: vi.fn(() => cached),
    logout: vi.fn(async () => {}),
    now: () => 0,
    setTimer: (run, ms) => {
      timers.push({ run, ms });
      return timers.length;
    },
    clearTimer: vi.fn(),
  };
  const loop = startBootCheck(deps, { onState: (s) => states.push(s), onWaiting: (w) => waiting.push(w) });
  const settle = () => new Promise((r) => setTimeout(r, 0));
  const tick = async () => {
    const timer = timers.shift();
    timer?.run();
    await settle();
    return timer?.ms;
  };
  return { deps, loop, states, waiting, timers, settle, tick };
}

describe("boot check", () => {
  it("a session with a selection opens home and stops", async () => {
    const h = harness([withSelection("A")]);
    await h.settle();
    expect(h.states.map((s) => s.kind)).toEqual(["home"]);
    expect(h.timers).toHaveLength(0);
  });

  it("no session opens login without notice", async () => {
    const h = harness([null]);
    await h.settle();
    expect(h.states).toEqual([{ kind: "login", notice: null }]);
  });

  it("offline without a usable cache waits and retries every 2 s until the server answers", async () => {
    const h = harness([new NetworkFailure("transport"), new ServerUnreachableError(), withSelection("A")]);
    await h.settle();
    expect(h.waiting).toEqual([true]);
    expect(h.states).toEqual([]);
    expect(h.timers[0].ms).toBe(2000);
    expect(await h.tick()).toBe(2000);
    expect(h.timers[0].ms).toBe(2000);
    await h.tick();
    expect(h.states.map((s) => s.kind)).toEqual(["home"]);
    expect(h.deps.readCachedSession).toHaveBeenCalledTimes(2);
  });

  it("offline with a cached session opens home at once, then lets the server replace it every 15 s", async () => {
    const h = harness([new NetworkFailure("timeout"), new NetworkFailure("transport"), withSelection("fresh")], withSelection("cached"));
    await h.settle();
    expect(h.states).toHaveLength(1);
    expect(h.states[0].kind === "home" && h.states[0].session.profileName).toBe("cached");
    expect(h.waiting).toEqual([]);
    expect(h.timers[0].ms).toBe(15000);
    await h.tick();
    expect(h.states).toHaveLength(1);
    expect(h.deps.readCachedSession).toHaveBeenCalledTimes(1);
    await h.tick();
    expect(h.states[1].kind === "home" && h.states[1].session.profileName).toBe("fresh");
    expect(h.timers).toHaveLength(0);
  });

  it("after a cached home the server reporting no session leads to login", async () => {
    const h = harness([new NetworkFailure("transport"), null], withSelection("cached"));
    await h.settle();
    await h.tick();
    expect(h.states.map((s) => s.kind)).toEqual(["home", "login"]);
  });

  it("any other failure logs out and shows its text, or the fallback", async () => {
    const h = harness([new ApiError("Hesap askıya alındı.", 403)]);
    await h.settle();
    expect(h.deps.logout).toHaveBeenCalledTimes(1);
    expect(h.states).toEqual([{ kind: "login", notice: "Hesap askıya alındı." }]);

    const h2 = harness([new ApiError("", 500)]);
    await h2.settle();
    expect(h2.states).toEqual([{ kind: "login", notice: "Oturum açılamadı." }]);
  });

  it("cancelling drops a late answer and clears the pending retry", async () => {
    let resolve: (s: BusinessSession) => void = () => {};
    const h = harness([new NetworkFailure("transport")]);
    await h.settle();
    h.deps.fetchSession = () => new Promise((r) => (resolve = r));
    await h.tick();
    h.loop.cancel();
    resolve(withSelection("late"));
    await h.settle();
    expect(h.states).toEqual([]);

    const h2 = harness([new NetworkFailure("transport")]);
    await h2.settle();
    h2.loop.cancel();
    expect(h2.deps.clearTimer).toHaveBeenCalledTimes(1);
  });
});

describe("sessionToState", () => {
  it("chooses home, choose or login with the no-business notice", () => {
    expect(sessionToState(withSelection("A")).kind).toBe("home");
    expect(sessionToState({ ...withSelection("A"), selection: null, entry: "choose" }).kind).toBe("choose");
    expect(sessionToState({ ...withSelection("A"), selection: null })).toEqual({ kind: "login", notice: NO_BUSINESS_NOTICE });
  });
});

describe("recovery link", () => {
  it.each([
    ["#type=recovery&access_token=aaa.bbb.ccc", "aaa.bbb.ccc"],
    ["#access_token=aaa.bbb.ccc&type=recovery", "aaa.bbb.ccc"],
    ["#type=recovery&access_token=aaa.bbb", null],
    ["#type=recovery&access_token=a.b.c.d", null],
    ["#type=signup&access_token=aaa.bbb.ccc", null],
    ["", null],
  ])("%s", (hash, token) => {
    expect(recoveryTokenFrom(hash)).toBe(token);
  });
});
