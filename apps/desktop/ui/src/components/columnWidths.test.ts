import { describe, expect, it } from "vitest";
import {
  CLOSE_PADDINGS,
  layoutColumns,
  lengthOf,
  spaceOf,
  type ColumnLayout,
  type ColumnSpace,
} from "./columnWidths";

const fixed = (preferred: number, least: number, wants = least): ColumnSpace => ({
  preferred,
  least,
  wants,
});
const shares = (least: number, wants = least): ColumnSpace => ({ preferred: null, least, wants });

// The invoice list as measured in German at the smallest window: number, customer, date,
// due date, total, balance, status.
const INVOICES = [
  fixed(144, 59),
  shares(96, 160),
  fixed(128, 72),
  fixed(128, 72),
  fixed(144, 84),
  fixed(144, 84),
  fixed(136, 95),
];

const total = (layout: ColumnLayout) =>
  layout.widths.reduce<number>((sum, width) => sum + (width ?? 0), 0);
const padding = (layout: ColumnLayout) =>
  CLOSE_PADDINGS.find(({ cells }) => cells === layout.cells)?.padding ?? 24;

describe("the columns' widths", () => {
  it("are the widths asked for while the box holds them, the rest shared", () => {
    expect(layoutColumns(INVOICES, 1000)).toEqual({
      widths: [144, null, 128, 128, 144, 144, 136],
      cells: null,
      width: null,
    });
  });

  it("widen at rest for a header or a figure wider than the column asked for", () => {
    const layout = layoutColumns([fixed(80, 70), shares(40)], 600);
    expect(layout).toEqual({ widths: [94, null], cells: null, width: null });
  });

  it.each([
    ["the invoice list at 980 px", INVOICES, 688],
    ["the invoice list with a scrollbar", INVOICES, 673],
    ["a box just wide enough for the closest cells", INVOICES, 562 + 7 * 8],
  ])("in %s keep every column its content and fill the box", (_, columns, box) => {
    const layout = layoutColumns(columns, box);
    expect(layout.cells).not.toBeNull();
    expect(layout.width).toBeNull();
    expect(total(layout)).toBeCloseTo(box, 6);
    layout.widths.forEach((width, index) =>
      expect(width).toBeGreaterThanOrEqual(columns[index].least + padding(layout)),
    );
  });

  it("give a shared column its text before the fixed ones get back what they asked", () => {
    const layout = layoutColumns(INVOICES, 760);
    expect(layout.cells).toBe(CLOSE_PADDINGS[0].cells);
    // The customer reaches all it wants; the rest goes to the fixed columns.
    expect(layout.widths[1]).toBe(160 + 12);
    expect(layout.widths[0]).toBeGreaterThan(59 + 12);
  });

  it("give a date of words two lines before a name grows", () => {
    // Number, customer, a date of 60 px words and 110 px on one line, total.
    const columns = [fixed(144, 59), shares(96, 160), fixed(128, 60, 110), fixed(144, 84)];
    const layout = layoutColumns(columns, 59 + 96 + 60 + 84 + 4 * 12 + 30);
    expect(layout.widths[2]).toBeCloseTo(60 + 12 + 25, 6);
    expect(layout.widths[1]).toBeCloseTo(96 + 12 + 5, 6);
  });

  it("draw the cells closer still where the closer padding leaves no room", () => {
    const columns = [fixed(144, 100), fixed(144, 100), fixed(144, 100)];
    const layout = layoutColumns(columns, 330);
    expect(layout.cells).toBe(CLOSE_PADDINGS[1].cells);
    expect(total(layout)).toBeCloseTo(330, 6);
  });

  it("make the table wider than the box when even the closest cells do not fit", () => {
    const columns = [fixed(144, 100), shares(96), fixed(144, 100)];
    expect(layoutColumns(columns, 300)).toEqual({
      widths: [108, 104, 108],
      cells: CLOSE_PADDINGS[1].cells,
      width: 320,
    });
  });
});

describe("a column's space", () => {
  it.each([
    ["7rem", 16, 500, 112],
    ["12.5rem", 16, 500, 200],
    ["90px", 16, 500, 90],
    ["20%", 16, 500, 100],
    [" 8rem ", 10, 500, 80],
    ["auto", 16, 500, null],
    ["calc(1rem + 2px)", 16, 500, null],
    [undefined, 16, 500, null],
  ])("reads the width %j at %i px a rem in a box of %i px as %j", (value, rem, box, px) => {
    expect(lengthOf(value, rem, box)).toBe(px);
  });

  it.each([
    // A figure counts whole, up to the width asked for less the closer padding.
    ["a figure", { width: "9rem" }, { header: 40, narrowest: 84, widest: 84 }, 84, 84],
    [
      "a figure wider than the column",
      { width: "5rem" },
      { header: 40, narrowest: 90, widest: 90 },
      68,
      68,
    ],
    // A date of words needs its longest word, and would like its line.
    ["a date of words", { width: "8rem" }, { header: 40, narrowest: 60, widest: 110 }, 60, 110],
    // A text that is cut counts as far as its least width.
    [
      "a cut text",
      { width: "14rem", minWidth: "6rem" },
      { header: 0, narrowest: 480, widest: 480 },
      96,
      212,
    ],
    // A shared column keeps six rem of its name at least and would like ten.
    ["a name", {}, { header: 40, narrowest: 240, widest: 240 }, 96, 160],
    ["a short number", {}, { header: 50, narrowest: 59, widest: 59 }, 59, 59],
    // The header is whole whatever the column asks for.
    ["a long header", { width: "4rem" }, { header: 92, narrowest: 30, widest: 30 }, 92, 92],
  ])("of %s", (_, asked, need, least, wants) => {
    expect(spaceOf(asked, need, 16, 700)).toMatchObject({ least, wants });
  });
});
