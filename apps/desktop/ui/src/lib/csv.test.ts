import { describe, expect, it } from "vitest";
import { toCsv, unguardCell } from "./csv";

const columns = [
  { key: "name", label: "Name" },
  { key: "total", label: "Total" },
];

describe("toCsv", () => {
  it.each([
    ["a plain word", "Acme", "Acme"],
    ["a word in double quotes", 'The "Best" Ltd', '"The ""Best"" Ltd"'],
    ["a comma", "Smith, Jones", '"Smith, Jones"'],
    ["a line feed", "line\nbreak", '"line\nbreak"'],
    ["a carriage return", "line\rbreak", '"line\rbreak"'],
    ["a semicolon, untouched", "a;b", "a;b"],
  ])("writes a cell with %s", (_case, value, cell) => {
    expect(toCsv([{ name: value, total: "1.00" }], columns)).toBe(`Name,Total\r\n${cell},1.00\r\n`);
  });

  it.each([
    ["an equals sign", '=HYPERLINK("http://x","a")', `"'=HYPERLINK(""http://x"",""a"")"`],
    ["a plus sign", "+44 20 7946 0000", "'+44 20 7946 0000"],
    ["a minus sign before text", "-2+3", "'-2+3"],
    ["an at sign", "@SUM(A1:A2)", "'@SUM(A1:A2)"],
    ["a tab", "\tx", "'\tx"],
    ["a carriage return", "\r=1", `"'\r=1"`],
    ["a negative amount, untouched", "-12.50", "-12.50"],
    ["a negative whole amount, untouched", "-7", "-7"],
    ["an equals sign inside, untouched", "a=b", "a=b"],
    ["an apostrophe before an equals sign", "'=1", "''=1"],
    ["an apostrophe before a minus sign", "'-7", "''-7"],
    ["an apostrophe before a letter, untouched", "'quoted'", "'quoted'"],
  ])("writes a text cell that begins with %s so that it cannot run", (_case, value, cell) => {
    expect(toCsv([{ name: value, total: "1.00" }], columns)).toBe(`Name,Total\r\n${cell},1.00\r\n`);
  });

  it("writes numbers as they are", () => {
    expect(toCsv([{ name: -5, total: -0.5 }], columns)).toBe("Name,Total\r\n-5,-0.5\r\n");
  });

  it("writes only the header line for no rows", () => {
    expect(toCsv([], columns)).toBe("Name,Total\r\n");
  });

  it("writes absent values as empty cells, other values by their text, in column order", () => {
    const rows = [
      { total: 0, name: null },
      { name: "B", total: undefined, extra: "x" },
    ];
    expect(toCsv(rows, columns)).toBe("Name,Total\r\n,0\r\nB,\r\n");
  });

  it("quotes a label that needs it", () => {
    expect(toCsv([], [{ key: "a", label: "Amount, net" }])).toBe('"Amount, net"\r\n');
  });
});

describe("unguardCell", () => {
  it.each([
    ["'+44 20 7946 0000", "+44 20 7946 0000"],
    ["'-Dash Co", "-Dash Co"],
    ["'=HYPERLINK(1)", "=HYPERLINK(1)"],
    ["'@home", "@home"],
    ["'\tx", "\tx"],
    ["'\r=1", "\r=1"],
    // One apostrophe goes, so a text that began with one before a formula keeps it.
    ["''=1", "'=1"],
    ["'''+1", "''+1"],
    ["'quoted'", "'quoted'"],
    ["'", "'"],
    ["O'Brien", "O'Brien"],
    ["+44", "+44"],
    ["", ""],
  ])("reads %j as %j", (cell, text) => {
    expect(unguardCell(cell)).toBe(text);
  });
});
