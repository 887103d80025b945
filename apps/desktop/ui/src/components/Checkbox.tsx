import type { ReactNode } from "react";
import { mergeClasses } from "../lib/mergeClasses";

export interface CheckboxProps {
  checked: boolean;
  onChange: (checked: boolean) => void;
  label?: ReactNode;
  disabled?: boolean;
  className?: string;
}

export function Checkbox({ checked, onChange, label, disabled, className }: CheckboxProps) {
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
        disabled={disabled}
        onChange={(event) => onChange(event.target.checked)}
      />
      {label}
    </label>
  );
}
