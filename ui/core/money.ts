// Lira amounts as the screens show them ("₺1.234,50").
const LIRA = new Intl.NumberFormat("tr-TR", { style: "currency", currency: "TRY" });

export function formatLira(amount: number): string {
  return LIRA.format(amount);
}
