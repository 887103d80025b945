import type { ReactNode } from "react";
import { mergeClasses } from "../lib/mergeClasses";

export function FieldLabel({ children, className }: { children: ReactNode; className?: string }) {
  return (
    <span className={mergeClasses("mb-1 block text-xs font-medium text-muted", className)}>
      {children}
    </span>
  );
}

export interface FieldProps {
  label?: ReactNode;
  hint?: ReactNode;
  error?: ReactNode;
  required?: boolean;
  className?: string;
  children: ReactNode;
}

// The error replaces the hint: one line under the control, never two.
export function Field({ label, hint, error, required, className, children }: FieldProps) {
  return (
    <label className={mergeClasses("block", className)}>
      {label !== undefined && (
        <FieldLabel>
          {label}
          {required && <span className="text-red-600"> *</span>}
        </FieldLabel>
      )}
      {children}
      {error ? (
        <span className="mt-1 block text-[11px] text-red-600">{error}</span>
      ) : hint ? (
        <span className="mt-1 block text-[11px] text-muted">{hint}</span>
      ) : null}
    </label>
  );
}
