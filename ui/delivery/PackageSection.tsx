// The "Paket Servis" section of the main shell.

import type { SectionProps } from "../core/shell/sections";
import { PackageBoard } from "./PackageBoard";

export function PackageSection({ restaurant, onBack }: SectionProps) {
  return <PackageBoard restaurantId={restaurant.id} restaurantName={restaurant.name} onBack={onBack} />;
}
