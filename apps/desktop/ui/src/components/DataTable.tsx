import {
  memo,
  useEffect,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  type HTMLAttributes,
  type Key,
  type ReactNode,
} from "react";
import { flushSync } from "react-dom";
import { mergeClasses } from "../lib/mergeClasses";
import {
  layoutColumns,
  measureColumns,
  spaceOf,
  type ColumnLayout,
  type ColumnNeed,
} from "./columnWidths";
import { TableCell, TableHeadCell, TableRow } from "./Table";

type Align = "left" | "right" | "center";

export interface DataColumn<Row> {
  key: string;
  header: ReactNode;
  cell: (row: Row) => ReactNode;
  align?: Align;
  // A CSS width ("7rem", "12%"); the columns without one share what is left. In a box too
  // narrow for them all, a column gives up what it asked for beyond its content, and a
  // column without a width keeps six rem of its content.
  width?: string;
  // How narrow a text that is cut (a failure's text in a badge) lets its column become where
  // the box is too narrow, when that is less than the width asked for.
  minWidth?: string;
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
// A row of one line; the rows drawn are measured, and the others count as this.
const ROW_ESTIMATE = 41;
// The rows drawn begin and end on whole blocks, so the window changes only once the view has
// moved a block; and a frame draws at most a block of new rows on each side, so that no frame
// of a steady scroll has to lay out many rows at once.
const BLOCK = 8;
// New rows are first drawn as far as the view shows them; the blocks around follow this
// long after, unless a scroll asks for them sooner.
const WIDEN_AFTER_MS = 150;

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
}

function BodyRowOf<Row>({ row, index, columns, onRowClick, rowClassName }: BodyRowProps<Row>) {
  return (
    <TableRow
      data-index={index}
      onClick={onRowClick && (() => onRowClick(row))}
      className={rowClassName?.(row)}
    >
      {columns.map((column, place) => {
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
            // The last column runs into the window's bottom right corner, where the support
            // button steps aside from it.
            data-keep-clear={place === columns.length - 1 || undefined}
            className={mergeClasses(column.truncate && "truncate", cellClass(column, row))}
          >
            {content}
          </TableCell>
        );
      })}
    </TableRow>
  );
}

// A row is drawn again only when its own data or the columns change, not when the window
// moves.
const BodyRow = memo(BodyRowOf) as typeof BodyRowOf;

// The box whose scrolling moves the rows: the table's own, or the main area's.
function scrollParent(element: HTMLElement, scroll: "page" | "self"): HTMLElement | null {
  if (scroll === "self") return element;
  return element.closest<HTMLElement>("#main-scroll");
}

// The rows drawn: from `start` up to, not including, `end`.
interface Span {
  start: number;
  end: number;
}

interface Drawn {
  keys: Key[];
  span: Span;
  lean: boolean;
}

// Where each row begins below the first: measured heights for the rows drawn once,
// the estimate for the others. Measurements are kept by row key, so a list filtered and
// unfiltered again keeps them.
class RowOffsets {
  private heights = new Map<Key, number>();
  private keys: Key[] = [];
  private starts = new Float64Array(1);
  private stale = true;

  use(keys: Key[]) {
    if (keys === this.keys) return;
    this.keys = keys;
    this.stale = true;
  }

  // True when the height differs from the one counted so far. A row of no height has not
  // been laid out (a hidden box, or no layout at all): it keeps the estimate, or the view
  // would always find one more row of nothing to draw.
  measured(key: Key, height: number): boolean {
    if (height <= 0) return false;
    const before = this.heights.get(key) ?? ROW_ESTIMATE;
    this.heights.set(key, height);
    if (before !== height) this.stale = true;
    return before !== height;
  }

  height(index: number): number {
    return this.heights.get(this.keys[index]) ?? ROW_ESTIMATE;
  }

  // The offset of row `index`; `count` gives the height of the whole list.
  at(index: number): number {
    if (this.stale) {
      const starts = new Float64Array(this.keys.length + 1);
      for (let index = 0; index < this.keys.length; index++)
        starts[index + 1] = starts[index] + this.height(index);
      this.starts = starts;
      this.stale = false;
    }
    return this.starts[index];
  }

  // The row at a distance below the first row's top (the last one beyond the end).
  rowAt(offset: number): number {
    const count = this.keys.length;
    this.at(0);
    let low = 0;
    let high = count;
    while (low < high) {
      const middle = (low + high) >> 1;
      if (this.starts[middle + 1] <= offset) low = middle + 1;
      else high = middle;
    }
    return Math.min(low, Math.max(count - 1, 0));
  }
}

// The part of the list that the view shows, in pixels below the first row's top.
interface View {
  top: number;
  bottom: number;
}

// The blocks of rows that hold the view and a view more on each side: a scroll is seen one
// frame after it moved, so a jump by up to a view (Page Down) still shows rows drawn.
function spanFor(offsets: RowOffsets, count: number, view: View): Span {
  const margin = view.bottom - view.top;
  const first = offsets.rowAt(Math.max(view.top - margin, 0));
  const last = offsets.rowAt(view.bottom + margin);
  return {
    start: Math.floor(first / BLOCK) * BLOCK,
    end: Math.min(count, (Math.floor(last / BLOCK) + 1) * BLOCK),
  };
}

// Just the rows the view shows.
function viewSpan(offsets: RowOffsets, count: number, view: View): Span {
  return {
    start: offsets.rowAt(Math.max(view.top, 0)),
    end: Math.min(count, offsets.rowAt(Math.max(view.bottom, 0)) + 1),
  };
}

// One frame's move from the rows drawn towards those wanted: rows that are no longer
// wanted go at once, new ones come a block at a time on each side. When the rows drawn do
// not hold the view at all (a jump), the rows wanted are drawn at once.
function stepTowards(span: Span, wanted: Span, needed: Span): Span {
  if (needed.start < span.start || needed.end > span.end) return wanted;
  return {
    start: wanted.start < span.start ? Math.max(wanted.start, span.start - BLOCK) : wanted.start,
    end: wanted.end > span.end ? Math.min(wanted.end, span.end + BLOCK) : wanted.end,
  };
}

// Where the list sits in its scrolling box: how far the first row is below the top of the
// box's content, and how tall the box's view is. Read after a layout (a commit of the rows,
// a change of size), never while scrolling.
interface Placement {
  above: number;
  height: number;
}

function sameLayout(a: ColumnLayout | null, b: ColumnLayout) {
  return (
    !!a &&
    a.cells === b.cells &&
    a.width === b.width &&
    a.widths.length === b.widths.length &&
    a.widths.every((width, index) => width === b.widths[index])
  );
}

// A table built from a list of columns. With many rows only those near the view are in the
// document; spacer rows in the head and the foot keep the scroll height of the whole list,
// so the body holds nothing but real rows.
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
  const bodyRef = useRef<HTMLTableSectionElement>(null);
  const large = rows.length >= WINDOW_FROM;
  // Undefined until the first layout has shown where the table sits; null when nothing
  // scrolls it, and then every row is drawn.
  const [scroller, setScroller] = useState<HTMLElement | null | undefined>(undefined);
  const keys = useMemo(() => rows.map((row, index) => rowKey(row, index)), [rows, rowKey]);
  const offsetsRef = useRef<RowOffsets | null>(null);
  offsetsRef.current ??= new RowOffsets();
  const offsets = offsetsRef.current;
  offsets.use(keys);
  const windowed = large && scroller !== null;
  const count = rows.length;
  // Where the view was last seen; before the first layout, a window's height from the top.
  const viewRef = useRef<View>({ top: 0, bottom: window.innerHeight });
  // The rows drawn for these keys; `lean` while they are only those in view.
  const leanFor = (): Drawn => ({
    keys,
    span: viewSpan(offsets, count, viewRef.current),
    lean: true,
  });
  const [drawnState, setDrawn] = useState<Drawn>(leanFor);
  let drawn = drawnState;
  if (drawn.keys !== keys) {
    drawn = leanFor();
    setDrawn(drawn);
  }
  const span = drawn.span;

  // Where the list sits in its box: the rows begin below whatever lies above the table in
  // the scrolling box and the table's header row.
  const placementRef = useRef<Placement>({ above: 0, height: window.innerHeight });
  const place = (box: HTMLElement) => {
    const table = tableRef.current;
    const offset =
      scroll === "self" || !table
        ? 0
        : table.getBoundingClientRect().top - box.getBoundingClientRect().top + box.scrollTop;
    placementRef.current = {
      above: offset + (headRef.current?.offsetHeight ?? 0),
      height: box.clientHeight,
    };
  };
  const placeRef = useRef(place);
  placeRef.current = place;
  // The view in the list's own pixels, from the box's scroll position alone: reading it
  // lays nothing out.
  const viewAt = (scrollTop: number): View => {
    const { above, height } = placementRef.current;
    const top = scrollTop - above;
    return { top, bottom: top + height };
  };
  // A step towards the blocks around the view; true while more steps are to come.
  const follow = useRef<(sync: boolean) => boolean>(() => false);
  follow.current = (sync) => {
    if (!windowed || !scroller) return false;
    const view = viewAt(scroller.scrollTop);
    viewRef.current = view;
    const wanted = spanFor(offsets, count, view);
    const next = drawn.lean ? wanted : stepTowards(span, wanted, viewSpan(offsets, count, view));
    if (!drawn.lean && next.start === span.start && next.end === span.end) return false;
    const wide: Drawn = { keys, span: next, lean: false };
    if (sync) flushSync(() => setDrawn(wide));
    else setDrawn(wide);
    return next.start !== wanted.start || next.end !== wanted.end;
  };

  useLayoutEffect(() => {
    const container = containerRef.current;
    if (!container) return;
    const parent = scrollParent(container, scroll);
    if (parent !== scroller) setScroller(parent);
  });

  // The new rows are measured before they are painted. Rows drawn above those shown before
  // push them down by what their heights differ from the estimate: the view moves with
  // them, so what the user looked at stays in place.
  const shownRef = useRef<{ keys: Key[]; span: Span; columns: unknown } | null>(null);
  useLayoutEffect(() => {
    const body = bodyRef.current;
    const before = shownRef.current;
    if (!windowed || !body || !scroller) {
      shownRef.current = null;
      return;
    }
    if (before && before.keys === keys && before.columns === columns) {
      if (before.span.start === span.start && before.span.end === span.end) return;
    }
    const anchor = before && before.keys === keys ? before.span.start : 0;
    let shift = 0;
    for (const element of body.rows) {
      const index = Number(element.dataset.index);
      const height = element.offsetHeight;
      const old = offsets.height(index);
      if (offsets.measured(keys[index], height) && index < anchor) shift += height - old;
    }
    shownRef.current = { keys, span, columns };
    if (shift !== 0) scroller.scrollTop += shift;
    // The rows have just been laid out to be measured: where the table sits costs nothing
    // more to read now.
    place(scroller);
    // Rows drawn as the view is not where it now stands (a first layout, a list that
    // shrank) are drawn again at once.
    const view = viewAt(scroller.scrollTop);
    viewRef.current = view;
    const needed = viewSpan(offsets, count, view);
    if (needed.start >= span.start && needed.end <= span.end) return;
    if (drawn.lean) setDrawn({ keys, span: needed, lean: true });
    else follow.current(false);
  });

  // Lean rows get their neighbours once the first frame is painted.
  const lean = windowed && drawn.lean;
  useLayoutEffect(() => {
    if (!lean) return;
    const timer = setTimeout(() => follow.current(false), WIDEN_AFTER_MS);
    return () => clearTimeout(timer);
  }, [lean, keys]);

  // The window follows the view once an animation frame, before that frame is laid out and
  // painted, however many scroll events came since the last. A change of the box's size or
  // of what stands above the table moves the list in its box: it is placed again then,
  // after the layout that moved it.
  useLayoutEffect(() => {
    if (!windowed || !scroller) return;
    let frame = 0;
    const tick = () => {
      frame = 0;
      if (follow.current(true)) frame = requestAnimationFrame(tick);
    };
    const onScroll = () => {
      if (frame === 0) frame = requestAnimationFrame(tick);
    };
    scroller.addEventListener("scroll", onScroll, { passive: true });
    const resized = new ResizeObserver(() => {
      placeRef.current(scroller);
      onScroll();
    });
    resized.observe(scroller);
    if (scroll === "page" && scroller.firstElementChild)
      resized.observe(scroller.firstElementChild);
    return () => {
      scroller.removeEventListener("scroll", onScroll);
      resized.disconnect();
      cancelAnimationFrame(frame);
    };
  }, [windowed, scroller, scroll]);

  // How the columns share the box, once the box has a width: without a layout (a hidden box)
  // each column keeps the width it asks for. The cells are measured when the columns or
  // the rows change; a change of the box's width only shares it out again.
  const [layout, setLayout] = useState<ColumnLayout | null>(null);
  const needsRef = useRef<ColumnNeed[] | null>(null);
  const allot = () => {
    const container = containerRef.current;
    const needs = needsRef.current;
    const box = container?.clientWidth ?? 0;
    if (!needs || box <= 0) return;
    const rem = parseFloat(getComputedStyle(document.documentElement).fontSize) || 16;
    const next = layoutColumns(
      columns.map((column, index) => spaceOf(column, needs[index], rem, box)),
      box,
    );
    setLayout((before) => (sameLayout(before, next) ? before : next));
  };
  const allotRef = useRef(allot);
  allotRef.current = allot;
  // Texts measured before the program's fonts are in are measured again once they are.
  const [fontsIn, setFontsIn] = useState(() => document.fonts?.status !== "loading");
  useEffect(() => {
    if (fontsIn || !document.fonts) return;
    let live = true;
    void document.fonts.ready.then(() => live && setFontsIn(true));
    return () => {
      live = false;
    };
  }, [fontsIn]);
  const hidden = rows.length === 0 && !!empty;
  useLayoutEffect(() => {
    const table = tableRef.current;
    const row = headRef.current ?? bodyRef.current?.rows[0];
    needsRef.current = null;
    if (!table || !row || row.cells.length !== columns.length) return;
    if (!containerRef.current?.clientWidth) return;
    const cells = [...row.cells];
    const labels = cells.map((cell) =>
      header ? cell.querySelector<HTMLElement>(":scope > [data-column-label]") : null,
    );
    needsRef.current = measureColumns(table, cells, labels);
    allotRef.current();
  }, [columns, keys, header, fontsIn, hidden]);
  useLayoutEffect(() => {
    const container = containerRef.current;
    if (hidden || !container) return;
    const observer = new ResizeObserver(() => allotRef.current());
    observer.observe(container);
    return () => observer.disconnect();
  }, [hidden]);

  if (hidden) return <>{empty}</>;

  const start = windowed ? Math.min(span.start, count) : 0;
  const end = windowed || (large && scroller === undefined) ? Math.min(span.end, count) : count;
  const before = windowed ? offsets.at(start) : 0;
  const after = windowed ? offsets.at(count) - offsets.at(end) : 0;
  const spacer = (height: number) =>
    height > 0 ? (
      <tr aria-hidden style={{ height }}>
        <td colSpan={columns.length} className="p-0" />
      </tr>
    ) : null;
  const shown: number[] = [];
  for (let index = start; index < end; index++) shown.push(index);

  return (
    <div
      ref={containerRef}
      className={mergeClasses("w-full overflow-x-auto", containerClassName)}
      {...rest}
    >
      <table
        ref={tableRef}
        className={mergeClasses(
          "w-full table-fixed border-collapse text-[13px]",
          layout?.cells,
          className,
        )}
        style={layout?.width ? { width: layout.width } : undefined}
      >
        <colgroup>
          {columns.map((column, index) => {
            const width =
              layout && layout.widths.length === columns.length
                ? layout.widths[index]
                : column.width;
            return (
              <col
                key={column.key}
                style={width === null || width === undefined ? undefined : { width }}
              />
            );
          })}
        </colgroup>
        <thead>
          {header && (
            <tr ref={headRef}>
              {columns.map((column) => (
                <TableHeadCell
                  key={column.key}
                  align={column.align}
                  // A header of several words takes a second line rather than be cut.
                  className={mergeClasses(
                    "align-bottom whitespace-normal",
                    scroll === "self" && "surface sticky top-0 z-10",
                  )}
                >
                  <span data-column-label>{column.header}</span>
                </TableHeadCell>
              ))}
            </tr>
          )}
          {spacer(before)}
        </thead>
        <tbody ref={bodyRef}>
          {shown.map((index) => (
            <BodyRow
              key={keys[index]}
              row={rows[index]}
              index={index}
              columns={columns}
              onRowClick={rowClickable && !rowClickable(rows[index]) ? undefined : onRowClick}
              rowClassName={rowClassName}
            />
          ))}
        </tbody>
        <tfoot>{spacer(after)}</tfoot>
      </table>
    </div>
  );
}
