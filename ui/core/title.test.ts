import { describe, expect, it } from "vitest";
import type { RootState } from "./boot";
import type { BusinessSession, RestaurantAccess } from "./session";
import { windowTitle } from "./title";

const r = (id: string, code: string): RestaurantAccess => ({
  id,
  code,
  name: id,
  role: "",
  roleCode: "owner",
  branches: [],
  city: "",
  district: "",
});
const session = (restaurants: RestaurantAccess[], selected: string | null): BusinessSession => ({
  restaurants,
  selection: selected ? { restaurantId: selected, branchId: null } : null,
  entry: selected ? "" : "choose",
  profileName: "",
});

describe("window title", () => {
  it.each<[string, RootState, boolean, boolean, string | null, string, string | null]>([
    ["boot, nothing known", { kind: "boot" }, false, true, null, "VELMOR POS", null],
    ["boot with a remembered code", { kind: "boot" }, false, true, "54321", "VELMOR POS | Restoran Id : 54321", null],
    ["boot while waiting for internet", { kind: "boot" }, true, false, "54321", "VELMOR POS | Restoran Id : 54321 | Bağlantı Başarısız", null],
    ["login, online", { kind: "login", notice: null }, false, true, null, "VELMOR POS | Bağlantı Kuruldu", null],
    [
      "home uses the selected restaurant and remembers it",
      { kind: "home", session: session([r("a", "11111"), r("b", "22222")], "b") },
      false,
      false,
      "54321",
      "VELMOR POS | Restoran Id : 22222 | Bağlantı Başarısız",
      "22222",
    ],
    [
      "choose with exactly one restaurant",
      { kind: "choose", session: session([r("a", "11111")], null) },
      false,
      true,
      null,
      "VELMOR POS | Restoran Id : 11111 | Bağlantı Kuruldu",
      "11111",
    ],
    [
      "choose with several restaurants falls back to the remembered code",
      { kind: "choose", session: session([r("a", "11111"), r("b", "22222")], null) },
      false,
      true,
      "33333",
      "VELMOR POS | Restoran Id : 33333 | Bağlantı Kuruldu",
      null,
    ],
    ["four digits are neither shown nor remembered", { kind: "home", session: session([r("a", "1234")], "a") }, false, true, null, "VELMOR POS | Bağlantı Kuruldu", null],
    ["six digits are neither shown nor remembered", { kind: "home", session: session([r("a", "123456")], "a") }, false, true, "54321", "VELMOR POS | Bağlantı Kuruldu", null],
    ["a remembered code of four digits is not shown", { kind: "login", notice: null }, false, true, "1234", "VELMOR POS | Bağlantı Kuruldu", null],
  ])("%s", (_name, state, waitingForInternet, online, rememberedCode, title, remember) => {
    expect(windowTitle({ state, waitingForInternet, online, rememberedCode })).toEqual({ title, remember });
  });
});
