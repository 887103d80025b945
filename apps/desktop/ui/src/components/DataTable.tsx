import { useVirtualizer } from "@tanstack/react-virtual";
import {
  memo,
  useCallback,
  useLayoutEffect,
  useRef,
  useState,
  type HTMLAttributes,
  type Key,
  type ReactNode,
} from "react";
import { mergeClasses } from "../lib/mergeClasses";
import { TableCell, TableHeadCell, TableRow } from "./Table";

type Align = "left" | "right" | "center";

export interface DataColumn<Row> {
  key: string;
  header: ReactNode;
  cell: (row: Row) => ReactNode;
  align?: Align;
  // A CSS width ("7rem", "12%"); the columns without one share what is left.
  width?: string;
  className?: string | ((row: Row) => string | undefined);
  // The cell's text in one line, cut with an ellipsis and shown whole on hover. Document
  // numbers and the like take it too: they never break inside.
  truncate?: boolean;
}

export interface DataTableProps<Row> {
  columns: readonly DataColumn<Row>[];
  rows: readonly Row[];
  rowKey: (row: Row, index: number) => Key;
  onRowClick?: (row: Row) => void;
  // Which rows open something; every row when absent.
  rowClickable?: (row: Row) => boolean;
  rowClassName?: (row: Row) => string | undefined;
  // Shown in place of the table while there are no rows.
  empty?: ReactNode;
  // Without a header row the columns' headers are not shown.
  header?: boolean;
  // `page`: the main area scrolls the rows with the rest of the screen; `self`: the
  // table's own box scrolls (give it a height limit) under a header that stays.
  scroll?: "page" | "self";
  containerClassName?: string;
  className?: string;
  "data-testid"?: string;
}

// Below this many rows everything is drawn: a screenful costs nothing to build, and a
// short list needs no measuring.
export const WINDOW_FROM = 60;
// A row of one line; taller rows are measured as they come into view.
const ROW_ESTIMATE = 41;
// Rows drawn beyond each edge of the view, so a quick scroll shows no blank band.
const OVERSCAN = 12;
// What a long list draws before it knows its place: about a window's height.
const FIRST_ROWS = 24;

// Text cut to one line with an ellipsis; the whole text is its tooltip.
export function TruncatedText({
  text,
  className,
  ...rest
}: { text: string | null | undefined } & Omit<HTMLAttributes<HTMLDivElement>, "title">) {
  if (!text) return null;
  return (
    <div className={mergeClasses("truncate", className)} title={text} {...rest}>
      {text}
    </div>
  );
}

function cellClass<Row>(column: DataColumn<Row>, row: Row) {
  return typeof column.className === "function" ? column.className(row) : column.className;
}

interface BodyRowProps<Row> {
  row: Row;
  index: number;
  columns: readonly DataColumn<Row>[];
  onRowClick?: (row: Row) => void;
  rowClassName?: (row: Row) => string | undefined;
  measure?: (element: HTMLTableRowElement | null) => void;
}

function BodyRowOf<Row>({
  row,
  index,
  columns,
  onRowClick,
  rowClassName,
  measure,
}: BodyRowProps<Row>) {
  return (
    <TableRow
      ref={measure}
      data-index={index}
      onClick={onRowClick && (() => onRowClick(row))}
      className={rowClassName?.(row)}
    >
      {columns.map((column) => {
        const content = column.cell(row);
        // A cut text carries itself whole as the cell's tooltip.
        const title =
          column.truncate && (typeof content === "string" || typeof content === "number")
            ? String(content)
            : undefined;
        return (
          <TableCell
            key={column.key}
            align={column.align}
            title={title || undefined}
            className={mergeClasses(column.truncate && "truncate", cellClass(column, row))}
          >
            {content}
          </TableCell>
        );
      })}
    </TableRow>
  );
}

// A row is drawn again only when its own data or the columns change, not on every scroll.
const BodyRow = memo(BodyRowOf) as typeof BodyRowOf;

// The box whose scrolling moves the rows: the table's own, or the main area's.
function scrollParent(element: HTMLElement, scroll: "page" | "self"): HTMLElement | null {
  if (scroll === "self") return element;
  return element.closest<HTMLElement>("#main-scroll");
}

// A table built from a list of columns. With many rows only those in view (and a few on
// each side) are in the document; spacer rows in the head and the foot keep the scroll
// height of the whole list, so the body holds nothing but real rows.
export function DataTable<Row>({
  columns,
  rows,
  rowKey,
  onRowClick,
  rowClickable,
  rowClassName,
  empty,
  header = true,
  scroll = "page",
  containerClassName,
  className,
  ...rest
}: DataTableProps<Row>) {
  const containerRef = useRef<HTMLDivElement>(null);
  const tableRef = useRef<HTMLTableElement>(null);
  const headRef = useRef<HTMLTableRowElement>(null);
  // Undefined until the first layout has shown where the table sits.
  const [scrollElement, setScrollElement] = useState<HTMLElement | null | undefined>(undefined);
  const [scrollMargin, setScrollMargin] = useState(0);
  const large = rows.length >= WINDOW_FROM;
  const windowed = large && scrollElement != null;

  // The same function as long as the rows are: a new one makes the window place every row
  // of the list again, on each scrolled frame.
  const itemKey = useCallback((index: number) => rowKey(rows[index], index), [rows, rowKey]);
  const virtualizer = useVirtualizer({
    count: rows.length,
    getScrollElement: () => scrollElement ?? null,
    estimateSize: () => ROW_ESTIMATE,
    overscan: OVERSCAN,
    scrollMargin,
    enabled: windowed,
    getItemKey: itemKey,
  });

  // Where the first body row starts inside the scrolling box: whatever lies above the
  // table (the screen's header, the filters) and the table's own header row.
  useLayoutEffect(() => {
    const container = containerRef.current;
    const table = tableRef.current;
    if (!container || !table) return;
    const parent = scrollParent(container, scroll);
    if (parent !== scrollElement) setScrollElement(parent);
    if (!parent) return;
    const above =
      scroll === "self"
        ? 0
        : table.getBoundingClientRect().top - parent.getBoundingClientRect().top + parent.scrollTop;
    const margin = Math.round(above + (headRef.current?.offsetHeight ?? 0));
    if (margin !== scrollMargin) setScrollMargin(margin);
  });

  const measure = useCallback(
    (element: HTMLTableRowElement | null) => virtualizer.measureElement(element),
    [virtualizer],
  );

  if (rows.length === 0 && empty) return <>{empty}</>;

  const items = windowed ? virtualizer.getVirtualItems() : [];
  // Before the first layout a long list draws a screenful; the layout effect then puts
  // the window in place before anything is painted.
  const shown = windowed
    ? items.map((item) => item.index)
    : rows
        .slice(0, large && scrollElement === undefined ? FIRST_ROWS : rows.length)
        .map((_, index) => index);
  const before = windowed && items.length > 0 ? items[0].start - scrollMargin : 0;
  const after =
    windowed && items.length > 0
      ? virtualizer.getTotalSize() - (items[items.length - 1].end - scrollMargin)
      : 0;
  const spacer = (height: number) =>
    height > 0 ? (
      <tr aria-hidden style={{ height }}>
        <td colSpan={columns.length} className="p-0" />
      </tr>
    ) : null;

  return (
    <div
      ref={containerRef}
      className={mergeClasses("w-full overflow-x-auto", containerClassName)}
      {...rest}
    >
      <table
        ref={tableRef}
        className={mergeClasses("w-full table-fixed border-collapse text-[13px]", className)}
      >
        <colgroup>
          {columns.map((column) => (
            <col key={column.key} style={column.width ? { width: column.width } : undefined} />
          ))}
        </colgroup>
        <thead>
          {header && (
            <tr ref={headRef}>
              {columns.map((column) => (
                <TableHeadCell
                  key={column.key}
                  align={column.align}
                  className={mergeClasses(
                    "truncate",
                    scroll === "self" && "surface sticky top-0 z-10",
                  )}
                >
                  {column.header}
                </TableHeadCell>
              ))}
            </tr>
          )}
          {spacer(before)}
        </thead>
        <tbody>
          {shown.map((index) => (
            <BodyRow
              key={rowKey(rows[index], index)}
              row={rows[index]}
              index={index}
              columns={columns}
              onRowClick={rowClickable && !rowClickable(rows[index]) ? undefined : onRowClick}
              rowClassName={rowClassName}
              measure={windowed ? measure : undefined}
            />
          ))}
        </tbody>
        <tfoot>{spacer(after)}</tfoot>
      </table>
    </div>
  );
}
