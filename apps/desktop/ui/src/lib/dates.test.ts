import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { addDays, monthRange, todayIso, yearRange } from "./dates";

describe("calendar dates", () => {
  beforeEach(() => {
    vi.useFakeTimers();
    vi.setSystemTime(new Date(2028, 1, 15, 9, 30));
  });
  afterEach(() => vi.useRealTimers());

  it("gives today from local fields", () => {
    expect(todayIso()).toBe("2028-02-15");
  });

  it.each([
    ["2028-02-28", 1, "2028-02-29"],
    ["2027-02-28", 1, "2027-03-01"],
    ["2026-12-31", 1, "2027-01-01"],
    ["2026-03-01", -1, "2026-02-28"],
    ["2026-01-15", 30, "2026-02-14"],
    ["2026-03-05", 0, "2026-03-05"],
    ["0099-12-31", 1, "0100-01-01"],
  ])("adds to %s %i days: %s", (start, days, expected) => {
    expect(addDays(start, days)).toBe(expected);
  });

  it.each([
    [0, ["2028-02-01", "2028-02-29"]],
    [-1, ["2028-01-01", "2028-01-31"]],
    [-2, ["2027-12-01", "2027-12-31"]],
    [10, ["2028-12-01", "2028-12-31"]],
  ])("gives the month at offset %i", (offset, expected) => {
    expect(monthRange(offset)).toEqual(expected);
  });

  it("gives the year at an offset", () => {
    expect(yearRange()).toEqual(["2028-01-01", "2028-12-31"]);
    expect(yearRange(-1)).toEqual(["2027-01-01", "2027-12-31"]);
  });
});
