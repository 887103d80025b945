import type { HTMLAttributes, ReactNode } from "react";
import { mergeClasses } from "../lib/mergeClasses";

export interface SegmentedControlProps<V extends string> extends Omit<
  HTMLAttributes<HTMLDivElement>,
  "onChange"
> {
  value: V;
  onChange: (value: V) => void;
  options: readonly { value: V; label: ReactNode }[];
}

// A row of buttons of which exactly one is chosen, such as Active and Archived or the
// status filters of a list.
export function SegmentedControl<V extends string>({
  value,
  onChange,
  options,
  className,
  ...rest
}: SegmentedControlProps<V>) {
  return (
    <div
      role="group"
      className={mergeClasses(
        "inline-flex shrink-0 rounded-lg border border-app bg-[var(--surface-2)] p-0.5",
        className,
      )}
      {...rest}
    >
      {options.map((option) => {
        const chosen = option.value === value;
        return (
          <button
            key={option.value}
            type="button"
            aria-pressed={chosen}
            onClick={() => onChange(option.value)}
            className={mergeClasses(
              "h-7 rounded-md px-2 text-xs font-medium whitespace-nowrap select-none",
              "focus-visible:ring-2 focus-visible:ring-brand-500/40 focus-visible:outline-none",
              chosen
                ? "surface text-[var(--text)] shadow-xs"
                : "text-muted hover:text-[var(--text)]",
            )}
          >
            {option.label}
          </button>
        );
      })}
    </div>
  );
}
