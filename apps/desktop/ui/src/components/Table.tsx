import type { ReactNode, TdHTMLAttributes } from "react";
import { mergeClasses } from "../lib/mergeClasses";

type Align = "left" | "right" | "center";

const ALIGN = { left: "text-left", right: "text-right tabular", center: "text-center" } as const;

export function Table({ className, children }: { className?: string; children: ReactNode }) {
  return (
    <div className="w-full overflow-x-auto">
      <table className={mergeClasses("w-full border-collapse text-[13px]", className)}>
        {children}
      </table>
    </div>
  );
}

export function TableHeadCell({
  align = "left",
  className,
  children,
}: {
  align?: Align;
  className?: string;
  children?: ReactNode;
}) {
  return (
    <th
      className={mergeClasses(
        "border-b border-app px-3 py-2 text-[11px] font-bold tracking-wider whitespace-nowrap text-muted uppercase",
        align === "right" ? "text-right" : ALIGN[align],
        className,
      )}
    >
      {children}
    </th>
  );
}

export interface TableCellProps extends TdHTMLAttributes<HTMLTableCellElement> {
  align?: Align;
}

// Right-aligned cells hold amounts: tabular figures keep the columns straight.
export function TableCell({ align = "left", className, children, ...rest }: TableCellProps) {
  return (
    <td
      className={mergeClasses(
        "border-b border-app px-3 py-2.5 align-middle",
        ALIGN[align],
        className,
      )}
      {...rest}
    >
      {children}
    </td>
  );
}

export function TableRow({
  onClick,
  className,
  children,
}: {
  onClick?: () => void;
  className?: string;
  children: ReactNode;
}) {
  return (
    <tr
      onClick={onClick}
      className={mergeClasses(onClick && "cursor-pointer hover:bg-[var(--surface-2)]", className)}
    >
      {children}
    </tr>
  );
}
