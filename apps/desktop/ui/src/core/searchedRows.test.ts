import { describe, expect, it } from "vitest";
import { rowsHolding } from "./searchedRows";

const rows = [
  { id: 1, number: "INV-0001", customer: "Ada Lovelace", reference: null },
  { id: 2, number: "INV-0002", customer: "Bruno Kraus", reference: "PO 77" },
  { id: 3, number: null, customer: "José Núñez", reference: "" },
];
const fields = (row: (typeof rows)[number]) => [row.number, row.customer, row.reference];

describe("rowsHolding", () => {
  it.each([
    ["", [1, 2, 3]],
    ["  ", [1, 2, 3]],
    ["inv-000", [1, 2]],
    [" lovelace ", [1]],
    ["po 7", [2]],
    ["NÚÑEZ", [3]],
    ["0003", []],
    // No match runs from one field into the next.
    ["0001ada", []],
  ])("with %j keeps %j in their order", (typed, ids) => {
    expect(rowsHolding(rows, typed, fields).map((row) => row.id)).toEqual(ids);
  });

  // The lowered fields are kept per list and per way of reading a row.
  it("searches each list by its own fields", () => {
    const customers = (row: (typeof rows)[number]) => [row.customer];
    const ids = (found: readonly { id: number }[]) => found.map((row) => row.id);
    expect(ids(rowsHolding(rows, "inv", fields))).toEqual([1, 2]);
    expect(ids(rowsHolding(rows, "inv", customers))).toEqual([]);
    const renamed = rows.map((row) => ({ ...row, customer: row.customer.replace("Ada", "Inv") }));
    expect(ids(rowsHolding(renamed, "inv l", customers))).toEqual([1]);
    expect(ids(rowsHolding(rows, "inv l", customers))).toEqual([]);
  });
});
