export interface CsvColumn {
  key: string;
  label: string;
}

// What a spreadsheet runs as a formula when a cell begins with it, after any apostrophes:
// a text that already begins with one is guarded too, so that reading a cell back can
// always take exactly one off.
const FORMULA_START = /^'*[=+\-@\t\r]/;
// A number as the screens write one (fromMinorUnits): "-12.50" stays a number.
const NUMBER = /^-?\d+(\.\d+)?$/;

function cell(value: unknown): string {
  let text = value === null || value === undefined ? "" : String(value);
  // A name such as =HYPERLINK(…) from an import must stay text when the file is opened.
  if (typeof value !== "number" && FORMULA_START.test(text) && !NUMBER.test(text))
    text = `'${text}`;
  return /[",\n\r]/.test(text) ? `"${text.replace(/"/g, '""')}"` : text;
}

// A cell as toCsv guarded it, read back: one apostrophe before what a spreadsheet would
// run goes, so an exported "+44 20 7946 0000" imports as it was written.
export function unguardCell(text: string): string {
  return text.startsWith("'") && FORMULA_START.test(text.slice(1)) ? text.slice(1) : text;
}

// Comma-separated whatever the locale, CR LF after every line, no byte order mark.
export function toCsv(rows: Record<string, unknown>[], columns: CsvColumn[]): string {
  const lines = [columns.map((column) => cell(column.label))];
  for (const row of rows) lines.push(columns.map((column) => cell(row[column.key])));
  return lines.map((line) => line.join(",") + "\r\n").join("");
}
