import type { HTMLAttributes, ReactNode } from "react";
import { mergeClasses } from "../lib/mergeClasses";
import { LoadingBlock } from "./LoadingBlock";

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

export interface ListCardProps extends Omit<CardProps, "title" | "actions" | "padded"> {
  // The search and filters above the list.
  bar: ReactNode;
  loading: boolean;
  // Shown in place of the list unless false or absent: what to say when there are no rows.
  empty?: ReactNode;
}

// A list's card: its bar, then the loading block, the empty state or the list itself.
export function ListCard({ bar, loading, empty, children, ...rest }: ListCardProps) {
  return (
    <Card padded={false} {...rest}>
      <CardBar className="justify-between">{bar}</CardBar>
      {loading ? <LoadingBlock /> : empty || children}
    </Card>
  );
}
