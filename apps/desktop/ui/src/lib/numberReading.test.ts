import { beforeAll, describe, expect, it } from "vitest";
import table from "../../../../../tests/data/number_reading.json";
import { readDecimal, registerCurrencyExponents } from "./format";

// The shared table of how typed numbers read, which the back end's tests run too: the two
// readers cannot drift apart again.
beforeAll(() => registerCurrencyExponents(table.currencies));

// The page keeps the digits as typed ("5." or "007"), the back end writes its value ("5",
// "7"): the same number.
function asWritten(read: string): string {
  if (read === "") return "";
  const negative = read.startsWith("-");
  const [whole, fraction = ""] = read.replace("-", "").split(".");
  const digits = (whole.replace(/^0+(?=[0-9])/, "") || "0") + (fraction ? `.${fraction}` : "");
  return negative ? `-${digits}` : digits;
}

const cases = table.groups.flatMap((group) =>
  group.cases.map(([text, reads]) => [group.about, text, reads] as const),
);

describe("readDecimal", () => {
  it("is given the whole table", () => {
    expect(cases.length).toBeGreaterThan(100);
  });

  it.each(cases)("%s: %j reads as %j", (_, text, reads) => {
    const read = readDecimal(text);
    expect(read === null ? null : asWritten(read)).toBe(reads);
  });
});
