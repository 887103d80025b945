import { useState, type ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { Button } from "../../../components/Button";
import type { TaxBreakdownEntry } from "../../../core/replyShapes";
import { formatMoney, formatPercent } from "../../../lib/format";
import { mergeClasses } from "../../../lib/mergeClasses";
import type { TaxRate } from "../../items/item";
import { LineDiscountInput } from "./LineDiscountInput";
import type { DocumentForm } from "./lines";
import type { LiveTotals } from "./useLiveTotals";

export interface TotalsPanelProps {
  totals: LiveTotals | null;
  // Why the newest totals could not be worked out; shown in place of the figures.
  error?: string | null;
  form: Pick<DocumentForm, "currency" | "discount">;
  onChange: (patch: Pick<DocumentForm, "discount">) => void;
  taxes: readonly TaxRate[];
}

// "VAT (20%)", unless the name already says its rate, as "VAT 20%" does.
export function taxRowLabel(entry: Pick<TaxBreakdownEntry, "name" | "rate">): string {
  return entry.name.includes("%") ? entry.name : `${entry.name} (${formatPercent(entry.rate)})`;
}

function Row({
  label,
  value,
  className,
  labelClassName = "text-muted",
}: {
  label: ReactNode;
  value: ReactNode;
  className?: string;
  labelClassName?: string;
}) {
  return (
    <div className={mergeClasses("flex items-center justify-between gap-4 py-1", className)}>
      <span className={labelClassName}>{label}</span>
      <span className="tabular text-right">{value}</span>
    </div>
  );
}

// The back end's figures for the document as it stands, unchanged; the one thing edited
// here is the document's discount.
export function TotalsPanel({ totals, error, form, onChange, taxes }: TotalsPanelProps) {
  const { t } = useTranslation();
  // Whether the discount row starts open follows the form as the panel first appears.
  const [discountOpen, setDiscountOpen] = useState(form.discount !== null);
  if (!totals && !error) return null;
  const money = (amount: number) => formatMoney(amount, form.currency);
  const taxRows = (totals?.tax_breakdown ?? []).map((entry) => ({
    key: `${entry.tax_id}`,
    label: taxRowLabel(entry),
    amount: money(entry.amount),
  }));

  return (
    // The support button steps aside from the figures where they reach the window's corner.
    <div className="ml-auto w-full max-w-sm text-[13px]" data-testid="totals-panel" data-keep-clear>
      {totals && <Row label={t("totals.subtotal", "Subtotal")} value={money(totals.subtotal)} />}
      {discountOpen || form.discount ? (
        <div className="flex items-center justify-between gap-3 py-1">
          <span className="text-muted">{t("totals.discount", "Discount")}</span>
          <div className="w-32">
            <LineDiscountInput
              value={form.discount}
              currency={form.currency}
              aria-label={t("totals.discount", "Discount")}
              onChange={(discount) => onChange({ discount })}
            />
          </div>
          {/* Taken off: negated, so a discount on a negative subtotal has one sign, or none. */}
          {totals && <span className="tabular ml-auto text-right">{money(-totals.discount)}</span>}
        </div>
      ) : (
        <Button variant="link" size="sm" onClick={() => setDiscountOpen(true)}>
          + {t("totals.add_discount", "Add discount")}
        </Button>
      )}
      {totals &&
        !totals.tax_inclusive &&
        taxRows.map((row) => <Row key={row.key} label={row.label} value={row.amount} />)}
      {totals ? (
        <Row
          label={t("totals.total", "Total")}
          value={money(totals.total)}
          className="mt-1 border-t border-app pt-2 text-base font-bold"
          labelClassName="text-[var(--text)]"
        />
      ) : (
        <p role="alert" className="mt-1 border-t border-app pt-2 text-danger">
          {error}
        </p>
      )}
      {totals?.tax_inclusive &&
        taxRows.map((row) => (
          <Row
            key={row.key}
            label={t("totals.includes", "Includes {{tax}}", { tax: row.label })}
            value={row.amount}
            className="text-[12px]"
          />
        ))}
      {taxes.length === 0 && (
        <p className="mt-2 text-[12px] text-muted">
          {t("totals.no_taxes", "Tip: add your tax rates in Settings → Taxes.")}
        </p>
      )}
    </div>
  );
}
