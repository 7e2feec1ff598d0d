// What opens when a table is tapped on the map: the one place to change it.

import type { StaffOperator } from "../core/staffPin";
import type { Table, Zone } from "./layout";

export interface TableScreenProps {
  restaurantId: string;
  zone: Zone;
  table: Table;
  /** The table's label (zone and table name). */
  label: string;
  /** Who unlocked the map: written on every line added and every ticket opened. */
  operator: StaffOperator;
  /** Back to the map. */
  onClose(): void;
}

export { OrderEntryScreen as TableScreen } from "./orderEntry/OrderEntryScreen";
