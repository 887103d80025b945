import { TruncatedText } from "../../components/DataTable";
import { formatMoney } from "../../lib/format";

// One currency's amount; null when it is past what an amount holds.
export interface MoneyLine {
  currency: string;
  amount: number | null;
}

// Each currency's amount on a line of its own: amounts of two currencies are never
// added, nor shown in one another's currency.
export function MoneyLines({
  lines,
  lineClass,
  tooLarge = "",
}: {
  lines: readonly MoneyLine[];
  lineClass?: (amount: number | null) => string | undefined;
  tooLarge?: string;
}) {
  return (
    <>
      {lines.map((line) => (
        <TruncatedText
          key={line.currency}
          text={line.amount === null ? tooLarge : formatMoney(line.amount, line.currency)}
          className={lineClass?.(line.amount)}
        />
      ))}
    </>
  );
}
