import type { HTMLAttributes, ReactNode } from "react";
import { mergeClasses } from "../lib/mergeClasses";

export interface CardProps extends Omit<HTMLAttributes<HTMLElement>, "title"> {
  title?: ReactNode;
  actions?: ReactNode;
  padded?: boolean;
}

export function Card({ title, actions, padded = true, className, children, ...rest }: CardProps) {
  return (
    <section
      className={mergeClasses("surface rounded-xl border border-app shadow-xs", className)}
      {...rest}
    >
      {(title !== undefined || actions !== undefined) && (
        <header className="flex min-h-12 items-center justify-between gap-3 border-b border-app px-4 py-2">
          <h2 className="text-[13px] font-bold">{title}</h2>
          {actions && <div className="flex items-center gap-2">{actions}</div>}
        </header>
      )}
      <div className={mergeClasses(padded && "p-4")}>{children}</div>
    </section>
  );
}

// The bar across the top of an unpadded card that holds a list's search and filters.
export function CardBar({ className, children, ...rest }: HTMLAttributes<HTMLDivElement>) {
  return (
    <div
      className={mergeClasses(
        "flex flex-wrap items-center gap-3 border-b border-app px-4 py-3",
        className,
      )}
      {...rest}
    >
      {children}
    </div>
  );
}
