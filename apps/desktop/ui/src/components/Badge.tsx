import type { HTMLAttributes } from "react";
import { mergeClasses } from "../lib/mergeClasses";

const COLORS = {
  gray: "bg-slate-100 text-slate-700 dark:bg-slate-800 dark:text-slate-300",
  blue: "bg-blue-50 text-blue-700 dark:bg-blue-950 dark:text-blue-300",
  green: "bg-emerald-50 text-emerald-700 dark:bg-emerald-950 dark:text-emerald-300",
  amber: "bg-amber-50 text-amber-800 dark:bg-amber-950 dark:text-amber-300",
  red: "bg-red-50 text-red-700 dark:bg-red-950 dark:text-red-300",
  violet: "bg-violet-50 text-violet-700 dark:bg-violet-950 dark:text-violet-300",
} as const;

export type BadgeColor = keyof typeof COLORS;

export interface BadgeProps extends Omit<HTMLAttributes<HTMLSpanElement>, "color"> {
  color?: string;
}

export function Badge({ color = "gray", className, children, ...rest }: BadgeProps) {
  const tone = COLORS[color as BadgeColor] ?? COLORS.gray;
  return (
    <span
      data-color={color in COLORS ? color : "gray"}
      className={mergeClasses(
        "inline-flex items-center rounded-full px-2 py-0.5 text-[11px] font-medium whitespace-nowrap",
        tone,
        className,
      )}
      {...rest}
    >
      {children}
    </span>
  );
}
