// The zones and tickets of a restaurant's table store, re-read on every store change.

import { useEffect, useState } from "react";
import type { Zone } from "./layout";
import type { TicketMap } from "./ticket";
import { getTickets, getZones, subscribeTables } from "./tableSync";

export interface TableData {
  zones: Zone[];
  tickets: TicketMap;
}

export function readTableData(restaurantId: string | null): TableData {
  return { zones: getZones(restaurantId), tickets: getTickets(restaurantId) };
}

export function useTableData(restaurantId: string | null): TableData & { reload(): void } {
  const [data, setData] = useState(() => readTableData(restaurantId));
  useEffect(() => {
    setData(readTableData(restaurantId));
    return subscribeTables(restaurantId, () => setData(readTableData(restaurantId)));
  }, [restaurantId]);
  return { ...data, reload: () => setData(readTableData(restaurantId)) };
}
