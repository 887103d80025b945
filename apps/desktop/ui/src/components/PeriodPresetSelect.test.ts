import { afterEach, describe, expect, it, vi } from "vitest";
import { presetRange, type PeriodPreset } from "./PeriodPresetSelect";

describe("period presets", () => {
  afterEach(() => vi.useRealTimers());

  it.each<[string, Date, Record<PeriodPreset, [string, string]>]>([
    [
      "mid-February 2025",
      new Date(2025, 1, 15, 9),
      {
        this_month: ["2025-02-01", "2025-02-28"],
        last_month: ["2025-01-01", "2025-01-31"],
        this_quarter: ["2025-01-01", "2025-03-31"],
        last_quarter: ["2024-10-01", "2024-12-31"],
        this_year: ["2025-01-01", "2025-12-31"],
        last_year: ["2024-01-01", "2024-12-31"],
      },
    ],
    [
      "10 January",
      new Date(2026, 0, 10, 23, 59),
      {
        this_month: ["2026-01-01", "2026-01-31"],
        last_month: ["2025-12-01", "2025-12-31"],
        this_quarter: ["2026-01-01", "2026-03-31"],
        last_quarter: ["2025-10-01", "2025-12-31"],
        this_year: ["2026-01-01", "2026-12-31"],
        last_year: ["2025-01-01", "2025-12-31"],
      },
    ],
    [
      "a leap February",
      new Date(2028, 1, 3, 0, 5),
      {
        this_month: ["2028-02-01", "2028-02-29"],
        last_month: ["2028-01-01", "2028-01-31"],
        this_quarter: ["2028-01-01", "2028-03-31"],
        last_quarter: ["2027-10-01", "2027-12-31"],
        this_year: ["2028-01-01", "2028-12-31"],
        last_year: ["2027-01-01", "2027-12-31"],
      },
    ],
    [
      "the last day of a year",
      new Date(2026, 11, 31, 12),
      {
        this_month: ["2026-12-01", "2026-12-31"],
        last_month: ["2026-11-01", "2026-11-30"],
        this_quarter: ["2026-10-01", "2026-12-31"],
        last_quarter: ["2026-07-01", "2026-09-30"],
        this_year: ["2026-01-01", "2026-12-31"],
        last_year: ["2025-01-01", "2025-12-31"],
      },
    ],
  ])("gives the six periods on %s", (_, now, expected) => {
    vi.useFakeTimers();
    vi.setSystemTime(now);
    for (const [preset, period] of Object.entries(expected))
      expect([preset, presetRange(preset as PeriodPreset)]).toEqual([preset, period]);
  });
});
