import type { ComponentPropsWithRef } from "react";
import { ChevronDown } from "lucide-react";
import { mergeClasses } from "../lib/mergeClasses";
import { useFieldControl } from "./Field";
import { FIELD_CLASSES } from "./Input";

// A select of codes from the reference data: it gives the chosen code; every other
// attribute goes to the select element.
export interface CodeSelectProps extends Omit<
  ComponentPropsWithRef<"select">,
  "value" | "onChange" | "children"
> {
  value: string;
  onChange: (code: string) => void;
}

export function Select({ className, children, ...rest }: ComponentPropsWithRef<"select">) {
  const field = useFieldControl();
  return (
    <div className="relative w-full">
      <select
        className={mergeClasses(FIELD_CLASSES, "h-[34px] appearance-none pr-7", className)}
        {...field}
        {...rest}
        id={field.id ?? rest.id}
      >
        {children}
      </select>
      <ChevronDown
        aria-hidden
        className="pointer-events-none absolute top-1/2 right-2.5 size-3.5 -translate-y-1/2 text-muted"
      />
    </div>
  );
}

export interface CodeSelectChoicesProps extends CodeSelectProps {
  // The reference rows offered, each shown by its name.
  choices: readonly { code: string; name: string }[];
}

export function CodeSelect({ choices, value, onChange, ...rest }: CodeSelectChoicesProps) {
  return (
    <Select value={value} onChange={(event) => onChange(event.target.value)} {...rest}>
      {choices.map((choice) => (
        <option key={choice.code} value={choice.code}>
          {choice.name}
        </option>
      ))}
    </Select>
  );
}
