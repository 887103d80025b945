export interface CurrencySum {
  currency: string;
  total: number;
}

// Mixed currencies are never added together: one sum per currency, in the order the
// currencies first appear in the rows.
export function totalsByCurrency(
  rows: readonly { currency: string; amount: number }[],
): CurrencySum[] {
  const sums = new Map<string, number>();
  for (const row of rows) sums.set(row.currency, (sums.get(row.currency) ?? 0) + row.amount);
  return [...sums].map(([currency, total]) => ({ currency, total }));
}
