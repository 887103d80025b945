import * as SwitchPrimitive from "@radix-ui/react-switch";
import { useId, type ComponentPropsWithoutRef, type ReactNode } from "react";
import { mergeClasses } from "../lib/mergeClasses";

export interface SwitchProps extends Omit<
  ComponentPropsWithoutRef<typeof SwitchPrimitive.Root>,
  "checked" | "onChange" | "onCheckedChange"
> {
  checked: boolean;
  onChange: (checked: boolean) => void;
  label?: ReactNode;
  description?: ReactNode;
}

// With a label the caller's class styles the row; every other attribute goes to the switch.
export function Switch({
  checked,
  onChange,
  disabled,
  label,
  description,
  className,
  ...rest
}: SwitchProps) {
  const ownId = useId();
  const id = rest.id ?? ownId;
  const control = (
    <SwitchPrimitive.Root
      {...rest}
      id={id}
      checked={checked}
      onCheckedChange={onChange}
      disabled={disabled}
      className={mergeClasses(
        "relative inline-flex h-5 w-9 shrink-0 items-center rounded-full bg-slate-300 transition-colors dark:bg-slate-600",
        "focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-brand-500 focus-visible:ring-offset-2 focus-visible:ring-offset-[var(--surface)]",
        "data-[state=checked]:bg-brand-600 disabled:opacity-50",
        label === undefined && className,
      )}
    >
      <SwitchPrimitive.Thumb className="block size-4 translate-x-0.5 rounded-full bg-white shadow transition-transform data-[state=checked]:translate-x-[18px]" />
    </SwitchPrimitive.Root>
  );
  if (label === undefined) return control;
  return (
    <label
      htmlFor={id}
      className={mergeClasses("flex cursor-pointer items-center justify-between gap-4", className)}
    >
      <span>
        <span className="block text-[13px] font-medium">{label}</span>
        {description && <span className="block text-xs text-muted">{description}</span>}
      </span>
      {control}
    </label>
  );
}
