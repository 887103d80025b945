// How a table's columns share the width of its box. At rest each column takes the width it
// asks for (or what its header and figures need, where that is more) and the columns without
// one share what is left. Where that leaves a column less than its content needs (the smallest window holds a
// list of seven columns in less than 700 px), the cells draw closer and each column gives up
// what it asked for beyond its content: a date takes a second line, a name is cut, and every
// header and figure still shows whole.

// The horizontal padding of a cell at rest, and the closer paddings tried in turn where the
// box is too narrow, each with the table's classes that draw it.
export const ROOMY_PADDING = 24;
export const CLOSE_PADDINGS = [
  { padding: 12, cells: "[&_td]:px-1.5 [&_th]:px-1.5" },
  { padding: 8, cells: "[&_td]:px-1 [&_th]:px-1" },
] as const;

// What a column without a width of its own keeps of its text at least, and what it would
// like before the columns of fixed width get back their room (in rem).
export const SHARE_LEAST_REM = 6;
export const SHARE_WANTS_REM = 10;

export interface ColumnSpace {
  // The width the column asks for, padding included; null for a column that takes a share
  // of what the others leave.
  preferred: number | null;
  // The content's width the column cannot do without: its header's widest word, its
  // figures, the longest word of a text that wraps.
  least: number;
  // The content's width on one line, as far as the column would show it whole.
  wants: number;
}

export interface ColumnLayout {
  // Each column's width with padding, in px; null leaves the column its share.
  widths: (number | null)[];
  // The classes of the cells' closer padding; null at rest.
  cells: string | null;
  // The table's own width when the columns need more than the box: the box then scrolls.
  width: number | null;
}

const sum = (values: readonly number[]) => values.reduce((total, value) => total + value, 0);

// Gives out `room` to the columns by their claims, to none more than it claims; what is
// left over is returned.
function share(widths: number[], claims: readonly number[], room: number): number {
  const claimed = sum(claims);
  if (claimed <= 0 || room <= 0) return room;
  const part = Math.min(1, room / claimed);
  claims.forEach((claim, index) => {
    widths[index] += claim * part;
  });
  return room - claimed * part;
}

export function layoutColumns(columns: readonly ColumnSpace[], box: number): ColumnLayout {
  const sharing = columns.filter((column) => column.preferred === null).length;
  const roomy = columns.map((column) =>
    column.preferred === null ? null : Math.max(column.preferred, column.least + ROOMY_PADDING),
  );
  const each = (box - sum(roomy.map((width) => width ?? 0))) / Math.max(sharing, 1);
  if (
    each >= 0 &&
    columns.every((column) => column.preferred !== null || column.least + ROOMY_PADDING <= each)
  )
    return { widths: roomy, cells: null, width: null };

  // A text that wraps (a date of words) asks first for half of what it wants beyond its
  // longest word: about two lines where it would take three. The closer padding is taken
  // where the wider one leaves no room for that.
  const half = columns.map((column) =>
    column.preferred === null ? 0 : (column.wants - column.least) / 2,
  );
  const close =
    CLOSE_PADDINGS.find(
      ({ padding }) => sum(columns.map((column) => column.least + padding)) + sum(half) <= box,
    ) ?? CLOSE_PADDINGS[CLOSE_PADDINGS.length - 1];
  const widths = columns.map((column) => column.least + close.padding);
  const least = sum(widths);
  if (least > box) return { widths, cells: close.cells, width: least };
  const claims = (take: (column: ColumnSpace, index: number) => number | null) =>
    columns.map((column, index) => Math.max(0, (take(column, index) ?? 0) - widths[index]));
  const whole = (column: ColumnSpace) => column.wants + close.padding;
  const fixed = (width: (column: ColumnSpace, index: number) => number) =>
    claims((column, index) => (column.preferred === null ? null : width(column, index)));
  // Then the sharing columns' texts (a customer's name says more than a date on one line),
  // the fixed columns' content on one line, the width they asked for, and what is left to
  // the sharing columns.
  let room = box - least;
  room = share(
    widths,
    fixed((_, index) => widths[index] + half[index]),
    room,
  );
  room = share(
    widths,
    claims((column) => (column.preferred === null ? whole(column) : null)),
    room,
  );
  room = share(widths, fixed(whole), room);
  room = share(
    widths,
    fixed((column) => column.preferred ?? 0),
    room,
  );
  share(
    widths,
    columns.map((column) => (column.preferred === null ? room / sharing : 0)),
    room,
  );
  return { widths, cells: close.cells, width: null };
}

// A CSS width in px: rem, px or a share of the box; null for anything else.
export function lengthOf(value: string | undefined, rem: number, box: number): number | null {
  const match = value?.trim().match(/^(\d+(?:\.\d+)?)(rem|px|%)$/);
  if (!match) return null;
  const amount = Number(match[1]);
  if (match[2] === "rem") return amount * rem;
  if (match[2] === "%") return (amount / 100) * box;
  return amount;
}

// What a column's cells were measured to need, without padding: its header's widest word,
// and the widest of its cells laid out as narrow as they go and on one line.
export interface ColumnNeed {
  header: number;
  narrowest: number;
  widest: number;
}

// A column's space from what it asks for and what its cells need: its content counts as far
// as `minWidth` or the width it asks for (less the closer padding), a shared column's as far
// as six rem, its header always whole.
export function spaceOf(
  column: { width?: string; minWidth?: string },
  need: ColumnNeed,
  rem: number,
  box: number,
): ColumnSpace {
  const preferred = lengthOf(column.width, rem, box);
  const most = preferred === null ? SHARE_WANTS_REM * rem : preferred - CLOSE_PADDINGS[0].padding;
  const cap =
    lengthOf(column.minWidth, rem, box) ?? (preferred === null ? SHARE_LEAST_REM * rem : most);
  const least = Math.max(need.header, Math.min(need.narrowest, cap));
  return { preferred, least, wants: Math.max(least, Math.min(need.widest, most)) };
}

// Measures a laid-out table's columns as the engine sizes them at their narrowest (every
// column as wide as its widest unbreakable content) and at their widest (every cell on one
// line). The table is put back as it was before anything is painted. `cells` are a row's
// cells, `labels` the headers' texts (or none), one per column.
export function measureColumns(
  table: HTMLTableElement,
  cells: readonly HTMLElement[],
  labels: readonly (HTMLElement | null)[],
): ColumnNeed[] {
  const cols = [...table.querySelectorAll<HTMLElement>(":scope > colgroup > col")];
  const kept = {
    layout: table.style.tableLayout,
    width: table.style.width,
    cols: cols.map((col) => col.style.width),
  };
  const content = () =>
    cells.map((cell) => {
      const style = getComputedStyle(cell);
      const padding = parseFloat(style.paddingLeft) + parseFloat(style.paddingRight);
      return Math.max(0, cell.getBoundingClientRect().width - padding);
    });
  table.style.tableLayout = "auto";
  for (const col of cols) col.style.width = "";
  for (const label of labels) {
    if (!label) continue;
    label.style.display = "inline-block";
    label.style.width = "min-content";
  }
  table.style.width = "1px";
  const narrowest = content();
  const headers = labels.map((label) => label?.getBoundingClientRect().width ?? 0);
  table.style.width = "max-content";
  const widest = content();
  table.style.tableLayout = kept.layout;
  table.style.width = kept.width;
  cols.forEach((col, index) => {
    col.style.width = kept.cols[index];
  });
  for (const label of labels) {
    if (!label) continue;
    label.style.display = "";
    label.style.width = "";
  }
  return cells.map((_, index) => ({
    header: headers[index] ?? 0,
    narrowest: narrowest[index],
    widest: Math.max(widest[index], narrowest[index]),
  }));
}
