import type { InputHTMLAttributes, ReactNode } from "react";
import { mergeClasses } from "../lib/mergeClasses";

export interface CheckboxProps extends Omit<
  InputHTMLAttributes<HTMLInputElement>,
  "type" | "checked" | "onChange"
> {
  checked: boolean;
  onChange: (checked: boolean) => void;
  label?: ReactNode;
}

// The caller's class styles the row; every other attribute goes to the box itself.
export function Checkbox({ checked, onChange, label, className, ...rest }: CheckboxProps) {
  return (
    <label
      className={mergeClasses(
        "inline-flex cursor-pointer items-center gap-2 text-[13px]",
        className,
      )}
    >
      <input
        type="checkbox"
        className="size-4 accent-brand-600"
        checked={checked}
        onChange={(event) => onChange(event.target.checked)}
        {...rest}
      />
      {label}
    </label>
  );
}
