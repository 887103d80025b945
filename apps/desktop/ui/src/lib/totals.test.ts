import { describe, expect, it } from "vitest";
import { totalsByCurrency } from "./totals";

describe("totals per currency", () => {
  it("sums each currency apart, in the order the currencies first appear", () => {
    expect(
      totalsByCurrency([
        { currency: "EUR", amount: 500 },
        { currency: "USD", amount: 1234 },
        { currency: "EUR", amount: -100 },
        { currency: "JPY", amount: 7 },
        { currency: "USD", amount: 1 },
      ]),
    ).toEqual([
      { currency: "EUR", total: 400 },
      { currency: "USD", total: 1235 },
      { currency: "JPY", total: 7 },
    ]);
    expect(totalsByCurrency([])).toEqual([]);
  });
});
