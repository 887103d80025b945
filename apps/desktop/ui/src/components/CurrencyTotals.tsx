import { useTranslation } from "react-i18next";
import { formatMoney } from "../lib/format";
import type { CurrencySum } from "../lib/totals";

// A list's sums at the right of its filter bar: "Total: …" once per currency.
export function CurrencyTotals({ totals }: { totals: readonly CurrencySum[] }) {
  const { t } = useTranslation();
  return (
    <div
      data-testid="currency-totals"
      className="tabular ml-auto flex flex-wrap justify-end gap-x-4 gap-y-1 text-[13px] font-medium"
    >
      {totals.map((sum) => (
        <span key={sum.currency}>
          {t("common.label_value", "{{label}}: {{value}}", {
            label: t("common.total", "Total"),
            value: formatMoney(sum.total, sum.currency),
          })}
        </span>
      ))}
    </div>
  );
}
