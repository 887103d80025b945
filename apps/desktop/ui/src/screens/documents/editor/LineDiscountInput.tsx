import { useTranslation } from "react-i18next";
import { AmountInput } from "../../../components/AmountInput";
import type { Discount } from "./lines";

export interface LineDiscountInputProps {
  value: Discount | null;
  onChange: (discount: Discount | null) => void;
  currency: string;
  "aria-label"?: string;
}

// A line's or the document's discount: a value and, joined to it, the switch between a
// percentage and an amount in the currency. Clearing the value removes the discount;
// switching keeps the value.
export function LineDiscountInput({ value, onChange, currency, ...rest }: LineDiscountInputProps) {
  const { t } = useTranslation();
  const kind = value?.kind ?? "percent";
  // The back end refuses it: marked here before Save, with the reason on hover.
  const negative = value !== null && value.value.startsWith("-") && Number(value.value) !== 0;
  return (
    <div className="flex">
      <AmountInput
        value={value?.value ?? ""}
        placeholder="0"
        className="rounded-r-none"
        {...(negative && {
          "aria-invalid": true,
          title: t("documents.discount_negative", "Discount cannot be negative"),
        })}
        // Text that does not read keeps the row, as a discount of no value.
        onChange={(text, typed) => onChange(typed.trim() === "" ? null : { kind, value: text })}
        {...rest}
      />
      <button
        type="button"
        title="%"
        onClick={() =>
          onChange({ kind: kind === "percent" ? "amount" : "percent", value: value?.value ?? "" })
        }
        className="surface h-[34px] min-w-9 shrink-0 rounded-r-lg border border-l-0 border-app px-2 text-[12px] font-medium text-muted hover:bg-[var(--surface-2)]"
      >
        {kind === "percent" ? "%" : currency}
      </button>
    </div>
  );
}
