import type { HTMLAttributes, ReactNode } from "react";
import { mergeClasses } from "../lib/mergeClasses";

export interface StatCardProps extends HTMLAttributes<HTMLDivElement> {
  label: ReactNode;
  value: ReactNode;
  sub?: ReactNode;
  tone?: "red" | "green";
}

export function StatCard({ label, value, sub, tone, className, ...rest }: StatCardProps) {
  return (
    <div
      className={mergeClasses("surface rounded-xl border border-app p-4 shadow-xs", className)}
      {...rest}
    >
      <div className="text-xs text-muted">{label}</div>
      <div
        className={mergeClasses(
          "tabular mt-1 text-xl font-bold",
          tone === "red" && "text-danger",
          tone === "green" && "text-emerald-600 dark:text-emerald-400",
        )}
      >
        {value}
      </div>
      {sub && <div className="mt-0.5 text-xs text-muted">{sub}</div>}
    </div>
  );
}
