import { ArrowLeft } from "lucide-react";
import type { ButtonHTMLAttributes, ReactNode } from "react";
import { goBack } from "../../core/router";
import { mergeClasses } from "../../lib/mergeClasses";

export interface BackLinkProps extends ButtonHTMLAttributes<HTMLButtonElement> {
  label: ReactNode;
  fallback?: string;
}

export function BackLink({ label, fallback = "/", className, ...rest }: BackLinkProps) {
  return (
    <button
      type="button"
      onClick={() => goBack(fallback)}
      className={mergeClasses(
        "mb-1 inline-flex items-center gap-1 text-xs text-muted hover:text-[var(--text)]",
        className,
      )}
      {...rest}
    >
      <ArrowLeft aria-hidden className="size-3" />
      {label}
    </button>
  );
}
