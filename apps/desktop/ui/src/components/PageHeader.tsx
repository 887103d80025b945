import type { HTMLAttributes, ReactNode } from "react";
import { mergeClasses } from "../lib/mergeClasses";

export interface PageHeaderProps extends Omit<HTMLAttributes<HTMLDivElement>, "title"> {
  title: ReactNode;
  subtitle?: ReactNode;
  actions?: ReactNode;
  back?: ReactNode;
}

export function PageHeader({
  title,
  subtitle,
  actions,
  back,
  className,
  ...rest
}: PageHeaderProps) {
  return (
    <div
      className={mergeClasses("mb-5 flex flex-wrap items-end justify-between gap-3", className)}
      {...rest}
    >
      <div className="min-w-0">
        {back}
        <h1 className="truncate text-xl font-bold">{title}</h1>
        {subtitle && <p className="text-[13px] text-muted">{subtitle}</p>}
      </div>
      {actions && <div className="flex flex-wrap items-center gap-2">{actions}</div>}
    </div>
  );
}
