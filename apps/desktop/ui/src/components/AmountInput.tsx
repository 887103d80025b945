import { useEffect, useRef, useState } from "react";
import {
  currencyExponent,
  decimalMark,
  fromMinorUnits,
  parseDecimal,
  toMinorUnits,
  typedDecimal,
} from "../lib/format";
import { mergeClasses } from "../lib/mergeClasses";
import { Input, type InputProps } from "./Input";

export interface AmountInputProps extends Omit<InputProps, "value" | "onChange"> {
  value: string;
  // The value, empty when the text is empty or does not read as a number; then the
  // text as typed, for a caller that tells the two apart.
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
  if (match && fraction.length > decimals && minorUnits)
    return fromMinorUnits(toMinorUnits(parsed, currency), currency);
  if (!match || fraction.length > decimals) return parsed;
  const [whole] = parsed.split(".");
  return decimals === 0 ? whole : `${whole}.${fraction.padEnd(decimals, "0")}`;
}

// Keeps what the user types apart from the value. Text that does not read as a number
// holds no value: the caller is given the empty text, and the field keeps the text in
// view, marked invalid, until it is corrected.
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
  const read = (typed: string) => parseDecimal(typed, mark);
  const [text, setText] = useState(() => typedDecimal(value));
  // The caller echoing back what we just gave it must not rewrite what is being typed.
  const emitted = useRef(value);
  useEffect(() => {
    if (value !== emitted.current) setText(typedDecimal(value));
    emitted.current = value;
  }, [value]);
  const emit = (next: string, typed: string) => {
    emitted.current = next;
    onChange(next, typed);
  };
  const unreadable = text.trim() !== "" && read(text) === "";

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
        emit(read(typed), typed);
      }}
      onBlur={(event) => {
        onBlur?.(event);
        const parsed = read(text);
        if (parsed === "") return;
        const settled = settle(parsed, currency, minorUnits);
        setText(typedDecimal(settled));
        emit(settled, typedDecimal(settled));
      }}
    />
  );
}
