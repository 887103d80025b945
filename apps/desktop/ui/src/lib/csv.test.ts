import { describe, expect, it } from "vitest";
import { toCsv } from "./csv";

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
