import type {
  ComponentProps,
  TableHTMLAttributes,
  TdHTMLAttributes,
  ThHTMLAttributes,
} from "react";
import { mergeClasses } from "../lib/mergeClasses";

type Align = "left" | "right" | "center";

const ALIGN = { left: "text-left", right: "text-right tabular", center: "text-center" } as const;

export interface TableProps extends TableHTMLAttributes<HTMLTableElement> {
  // Classes of the box that scrolls the table, such as a height limit that keeps a
  // sticky header row in view.
  containerClassName?: string;
}

export function Table({ className, containerClassName, children, ...rest }: TableProps) {
  return (
    <div className={mergeClasses("w-full overflow-x-auto", containerClassName)}>
      <table className={mergeClasses("w-full border-collapse text-[13px]", className)} {...rest}>
        {children}
      </table>
    </div>
  );
}

export interface TableHeadCellProps extends Omit<ThHTMLAttributes<HTMLTableCellElement>, "align"> {
  align?: Align;
}

export function TableHeadCell({
  align = "left",
  className,
  children,
  ...rest
}: TableHeadCellProps) {
  return (
    <th
      className={mergeClasses(
        "border-b border-app px-3 py-2 text-[11px] font-bold tracking-wider whitespace-nowrap text-muted uppercase",
        align === "right" ? "text-right" : ALIGN[align],
        className,
      )}
      {...rest}
    >
      {children}
    </th>
  );
}

export interface TableCellProps extends Omit<TdHTMLAttributes<HTMLTableCellElement>, "align"> {
  align?: Align;
}

// Right-aligned cells hold amounts: tabular figures keep the columns straight.
export function TableCell({ align = "left", className, children, ...rest }: TableCellProps) {
  return (
    <td
      className={mergeClasses(
        // The last row draws no line of its own: under it is the edge of the card (whose
        // rounded corners a full-width line would cut square) or a footer with its own.
        "border-b border-app px-3 py-2.5 align-middle [tr:last-child>&]:border-b-0",
        ALIGN[align],
        className,
      )}
      {...rest}
    >
      {children}
    </td>
  );
}

export function TableRow({ onClick, className, children, ...rest }: ComponentProps<"tr">) {
  return (
    <tr
      onClick={onClick}
      className={mergeClasses(onClick && "cursor-pointer hover:bg-[var(--surface-2)]", className)}
      {...rest}
    >
      {children}
    </tr>
  );
}
