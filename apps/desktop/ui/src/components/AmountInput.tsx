import { useEffect, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import {
  amountProblem,
  currencyExponent,
  decimalMark,
  fromMinorUnits,
  readDecimal,
  toMinorUnits,
  typedDecimal,
} from "../lib/format";
import { mergeClasses } from "../lib/mergeClasses";
import { Input, type InputProps } from "./Input";

export interface AmountInputProps extends Omit<InputProps, "value" | "onChange"> {
  value: string;
  // The value: the number read, the empty text for an empty field, or the text as typed
  // when it does not read, which the form holds and does not save while `amountProblem`
  // names one; then the text as typed.
  onChange: (value: string, typed: string) => void;
  currency?: string;
  // Saved in the currency's minor units: more decimals than the currency has are
  // rounded, when the focus leaves, to what will be saved (JPY 100.5 shows 101).
  minorUnits?: boolean;
  align?: "left" | "right";
}

// Pads a plain decimal to the currency's decimals; more decimals than that stay as
// parsed unless the amount is saved in minor units, and a point without digits after
// it stays.
function settle(parsed: string, currency: string | undefined, minorUnits: boolean): string {
  if (!currency) return parsed;
  const match = /^-?\d+(?:\.(\d+))?$/.exec(parsed);
  const decimals = currencyExponent(currency);
  const fraction = match?.[1] ?? "";
  // An amount too large to save stays as typed, for the form to say so.
  const units =
    match && fraction.length > decimals && minorUnits ? toMinorUnits(parsed, currency) : NaN;
  if (!Number.isNaN(units)) return fromMinorUnits(units, currency);
  if (!match || fraction.length > decimals) return parsed;
  const [whole] = parsed.split(".");
  return decimals === 0 ? whole : `${whole}.${fraction.padEnd(decimals, "0")}`;
}

// Keeps what the user types apart from the value. Text that does not read as a number
// holds no number: the caller is given the text itself, and the field keeps it in view,
// marked invalid, until it is corrected.
export function AmountInput({
  value,
  onChange,
  currency,
  minorUnits = false,
  align = "right",
  className,
  onBlur,
  placeholder,
  ...rest
}: AmountInputProps) {
  // Typed and shown with the business's decimal mark; the caller's value keeps the point.
  const mark = decimalMark();
  const read = (typed: string) => readDecimal(typed, mark);
  // A value that does not read is text as typed, shown as it is.
  const shown = (next: string) => (read(next) === null ? next : typedDecimal(next));
  const [text, setText] = useState(() => shown(value));
  // The caller echoing back what we just gave it must not rewrite what is being typed.
  const emitted = useRef(value);
  useEffect(() => {
    if (value !== emitted.current) setText(shown(value));
    emitted.current = value;
  }, [value]);
  const emit = (next: string, typed: string) => {
    emitted.current = next;
    onChange(next, typed);
  };
  const unreadable = read(text) === null;

  return (
    <Input
      inputMode="decimal"
      {...rest}
      placeholder={
        placeholder && /^[\d.]+$/.test(placeholder) ? typedDecimal(placeholder) : placeholder
      }
      value={text}
      {...(unreadable && { "aria-invalid": true })}
      // The attribute's variant outranks the field's own border colour.
      className={mergeClasses(
        align === "right" && "tabular text-right",
        "aria-invalid:border-red-500 aria-invalid:focus:ring-red-500/20",
        className,
      )}
      onChange={(event) => {
        const typed = event.target.value;
        setText(typed);
        emit(read(typed) ?? typed, typed);
      }}
      onBlur={(event) => {
        onBlur?.(event);
        const parsed = read(text);
        if (parsed === null || parsed === "") return;
        const settled = settle(parsed, currency, minorUnits);
        setText(typedDecimal(settled));
        emit(settled, typedDecimal(settled));
      }}
    />
  );
}

// The sentence of an amount field's value that a form does not save: "Enter a number", or,
// in the currency the amount is saved in, "Amount is too large".
export function useAmountMessage(value: string, currency?: string | null): string | undefined {
  const { t } = useTranslation();
  const problem = amountProblem(value, currency);
  if (problem === "unreadable") return t("common.enter_number", "Enter a number");
  if (problem === "too_large") return t("common.amount_too_large", "Amount is too large");
  return undefined;
}

// The sentence under an amount field that stands without a Field, as in a table's row.
export function AmountNote({ id, message }: { id: string; message: string | undefined }) {
  if (!message) return null;
  return (
    <span id={id} className="mt-1 block text-[11px] leading-tight text-danger">
      {message}
    </span>
  );
}
