import { useEffect, useRef, useState } from "react";
import { currencyExponent, parseDecimal } from "../lib/format";
import { mergeClasses } from "../lib/mergeClasses";
import { Input, type InputProps } from "./Input";

export interface AmountInputProps extends Omit<InputProps, "value" | "onChange"> {
  value: string;
  onChange: (value: string) => void;
  currency?: string;
  align?: "left" | "right";
}

// Pads a plain decimal to the currency's decimals; more decimals than that, or a point
// without digits after it, stay as parsed.
function settle(parsed: string, currency: string | undefined): string {
  if (!currency) return parsed;
  const match = /^-?\d+(?:\.(\d+))?$/.exec(parsed);
  const decimals = currencyExponent(currency);
  const fraction = match?.[1] ?? "";
  if (!match || fraction.length > decimals) return parsed;
  const [whole] = parsed.split(".");
  return decimals === 0 ? whole : `${whole}.${fraction.padEnd(decimals, "0")}`;
}

// Keeps what the user types apart from the value: text that does not read as a number
// never reaches the caller, who keeps the previous value.
export function AmountInput({
  value,
  onChange,
  currency,
  align = "right",
  className,
  onBlur,
  ...rest
}: AmountInputProps) {
  const [text, setText] = useState(value);
  // The caller echoing back what we just gave it must not rewrite what is being typed.
  const emitted = useRef(value);
  useEffect(() => {
    if (value !== emitted.current) setText(value);
    emitted.current = value;
  }, [value]);
  const emit = (next: string) => {
    emitted.current = next;
    onChange(next);
  };

  return (
    <Input
      inputMode="decimal"
      {...rest}
      value={text}
      className={mergeClasses(align === "right" && "tabular text-right", className)}
      onChange={(event) => {
        const typed = event.target.value;
        setText(typed);
        const parsed = parseDecimal(typed);
        if (parsed !== "" || typed.trim() === "") emit(parsed);
      }}
      onBlur={(event) => {
        onBlur?.(event);
        const parsed = parseDecimal(text);
        if (parsed === "") {
          setText("");
          return;
        }
        const settled = settle(parsed, currency);
        setText(settled);
        emit(settled);
      }}
    />
  );
}
