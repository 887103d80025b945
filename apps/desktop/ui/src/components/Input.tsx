import type { ComponentPropsWithRef } from "react";
import { mergeClasses } from "../lib/mergeClasses";
import { useFieldControl } from "./Field";

export const FIELD_CLASSES =
  "w-full rounded-lg border border-app surface px-3 text-[13px] text-[var(--text)] placeholder:text-[var(--muted)]/70 " +
  "focus:border-brand-500 focus:outline-none focus:ring-2 focus:ring-brand-500/20 disabled:opacity-60";

export type InputProps = ComponentPropsWithRef<"input">;

// Spell checking only helps in plain text: e-mail, number, search and date fields get none.
export function Input({ type = "text", spellCheck, className, ...rest }: InputProps) {
  const field = useFieldControl();
  return (
    <input
      type={type}
      spellCheck={type === "text" ? spellCheck : false}
      className={mergeClasses(FIELD_CLASSES, "h-[34px]", className)}
      {...field}
      {...rest}
      id={field.id ?? rest.id}
    />
  );
}
