import type { ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { wholeNumberReads, type WholeNumberRange } from "../lib/wholeNumber";
import { Field } from "./Field";
import { Input, type InputProps } from "./Input";

export interface WholeNumberFieldProps extends Omit<
  InputProps,
  "value" | "onChange" | "type" | "min" | "max"
> {
  label: ReactNode;
  hint?: ReactNode;
  // The text as typed: the form holds it, and saves it only while it reads.
  value: string;
  onChange: (text: string) => void;
  range: WholeNumberRange;
}

// The sentence of a range, as the back end refuses a count beyond it.
export function useWholeNumberMessage(range: WholeNumberRange): string {
  const { t } = useTranslation();
  return t("common.whole_range", "Enter a whole number from {{min}} to {{max}}", {
    min: range.min,
    max: range.max,
  });
}

// A count typed as text, built like AmountInput: a number field of the web view hands the
// page "" for text it cannot read, so "abc" or "7,5" stood in view while another value was
// saved. Text that does not read as a whole number in the range is marked with the range's
// sentence, and the form disables its Save while `wholeNumberReads` says no.
export function WholeNumberField({
  label,
  hint,
  value,
  onChange,
  range,
  className,
  ...rest
}: WholeNumberFieldProps) {
  const message = useWholeNumberMessage(range);
  const error = wholeNumberReads(value, range) ? undefined : message;
  return (
    <Field label={label} hint={hint} error={error} className={className}>
      <Input
        inputMode="numeric"
        autoComplete="off"
        {...rest}
        // The attribute's variant outranks the field's own border colour.
        className="tabular aria-invalid:border-red-500 aria-invalid:focus:ring-red-500/20"
        value={value}
        onChange={(event) => onChange(event.target.value)}
      />
    </Field>
  );
}
