import { useId } from "react";
import { useTranslation } from "react-i18next";
import { AmountInput, AmountNote, useAmountMessage } from "../../../components/AmountInput";
import { discountProblem, type Discount } from "./lines";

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
  const noteId = useId();
  const kind = value?.kind ?? "percent";
  // The editor's Save waits while it shows one; a negative one the back end refuses.
  const message =
    useAmountMessage(value?.value ?? "", kind === "amount" ? currency : undefined) ??
    (discountProblem(value, currency) === "negative"
      ? t("documents.discount_negative", "Discount cannot be negative")
      : undefined);
  return (
    <div>
      <div className="flex">
        <AmountInput
          value={value?.value ?? ""}
          placeholder="0"
          className="rounded-r-none"
          {...(message && { "aria-invalid": true, "aria-describedby": noteId })}
          // Text that does not read keeps the row, as a discount held as typed.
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
      <AmountNote id={noteId} message={message} />
    </div>
  );
}
