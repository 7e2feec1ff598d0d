// The money outbox: one write of a nearly full outbox (2 400 000 characters, the
// badge's warning mark) next to the 16 ms frame: reading the stored text to see
// whether another page wrote, serialising the state and storing it.
//
// Run from the repository root: npx vitest bench --run --config ui/vite.config.ts --dir bench outbox.bench
import { bench, describe } from "vitest";
import { clearOutboxAlerts, enqueueOperation, readOutbox, resetOutboxMemory, setCurrentScope } from "../ui/core/outbox";
import { scopeKey, SCOPE_KEYS } from "../ui/core/storage";

const FULLISH = 2_400_000;

describe("outbox write", () => {
  const scope = { restaurantId: "bench", branchId: "b1" };
  const entry = (i: number) => ({
    id: `e${i}`,
    kind: "collect" as const,
    body: { kind: "SALE", tenders: [{ methodId: 4, amount: "120.00" }], note: "x".repeat(1800) },
    occurredAt: new Date(1_766_000_000_000 + i * 1000).toISOString(),
  });
  bench(
    "one write of a 2 400 000-character outbox",
    () => {
      clearOutboxAlerts(scope);
    },
    {
      setup: () => {
        localStorage.clear();
        resetOutboxMemory();
        setCurrentScope(scope);
        for (let i = 0; JSON.stringify(readOutbox(scope)).length < FULLISH; i++) enqueueOperation(scope, entry(i));
        if ((localStorage.getItem(scopeKey(SCOPE_KEYS.outbox, scope))?.length ?? 0) < FULLISH) throw new Error("outbox not filled");
      },
    },
  );
});
