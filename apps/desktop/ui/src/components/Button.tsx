import type { ComponentPropsWithRef } from "react";
import { LoaderCircle } from "lucide-react";
import { mergeClasses } from "../lib/mergeClasses";

// A ring drawn straight onto a brand or red fill vanishes into it: the filled variants
// hold it 2 px off, over the colour of what they stand on, and at full strength, since
// the faint ring of the outlined variants is lost beside a strong fill in dark mode.
const OFFSET_RING =
  "focus-visible:ring-brand-500 focus-visible:ring-offset-2 focus-visible:ring-offset-[var(--surface)]";

const VARIANTS = {
  primary: `bg-brand-600 text-white shadow-sm hover:bg-brand-700 ${OFFSET_RING}`,
  secondary: "surface border border-app shadow-xs hover:bg-[var(--surface-2)]",
  ghost: "hover:bg-[var(--surface-2)]",
  danger: `bg-red-600 text-white hover:bg-red-700 ${OFFSET_RING}`,
  "danger-ghost": "text-danger hover:bg-red-50 dark:hover:bg-red-950/50",
  link: "h-auto px-0 text-brand-600 hover:underline dark:text-brand-300",
} as const;

const SIZES = {
  sm: "h-7 px-2.5 text-xs",
  md: "h-[34px] px-3.5 text-[13px]",
  lg: "h-10 px-5 text-sm",
  icon: "h-8 w-8 px-0 text-[13px]",
} as const;

export type ButtonVariant = keyof typeof VARIANTS;
export type ButtonSize = keyof typeof SIZES;

export interface ButtonProps extends ComponentPropsWithRef<"button"> {
  variant?: ButtonVariant;
  size?: ButtonSize;
  loading?: boolean;
}

// Never a form submit unless asked: a stray Enter must not save anything.
export function Button({
  variant = "secondary",
  size = "md",
  loading = false,
  disabled,
  type = "button",
  className,
  children,
  ...rest
}: ButtonProps) {
  return (
    <button
      type={type}
      disabled={disabled || loading}
      className={mergeClasses(
        "inline-flex shrink-0 items-center justify-center gap-1.5 whitespace-nowrap rounded-lg font-medium select-none",
        "focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-brand-500/40",
        "disabled:pointer-events-none disabled:opacity-50",
        SIZES[size],
        VARIANTS[variant],
        className,
      )}
      {...rest}
    >
      {loading && <LoaderCircle aria-hidden className="size-3.5 animate-spin" />}
      {children}
    </button>
  );
}
