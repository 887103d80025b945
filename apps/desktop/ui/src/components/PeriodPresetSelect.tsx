import { useState } from "react";
import { useTranslation } from "react-i18next";
import { monthRange, yearRange } from "../lib/dates";
import { Select } from "./Select";

export type Period = [from: string, to: string];

export const PERIOD_PRESETS = [
  { value: "this_month", key: "period.this_month", label: "This month" },
  { value: "last_month", key: "period.last_month", label: "Last month" },
  { value: "this_quarter", key: "period.this_quarter", label: "This quarter" },
  { value: "last_quarter", key: "period.last_quarter", label: "Last quarter" },
  { value: "this_year", key: "period.this_year", label: "This year" },
  { value: "last_year", key: "period.last_year", label: "Last year" },
] as const;

export type PeriodPreset = (typeof PERIOD_PRESETS)[number]["value"];

function two(value: number): string {
  return String(value).padStart(2, "0");
}

// The quarter `offset` quarters from the current one; Date rolls months over years.
function quarterRange(offset: number): Period {
  const now = new Date();
  const firstMonth = Math.floor(now.getMonth() / 3) * 3 + offset * 3;
  const first = new Date(now.getFullYear(), firstMonth, 1);
  const last = new Date(now.getFullYear(), firstMonth + 3, 0);
  const iso = (date: Date) =>
    `${String(date.getFullYear()).padStart(4, "0")}-${two(date.getMonth() + 1)}-${two(date.getDate())}`;
  return [iso(first), iso(last)];
}

// The dates of a preset, from the local clock at the moment of asking.
export function presetRange(preset: PeriodPreset): Period {
  switch (preset) {
    case "this_month":
      return monthRange(0);
    case "last_month":
      return monthRange(-1);
    case "this_quarter":
      return quarterRange(0);
    case "last_quarter":
      return quarterRange(-1);
    case "this_year":
      return yearRange(0);
    case "last_year":
      return yearRange(-1);
  }
}

export interface PeriodPresetSelectProps {
  onChange: (period: Period) => void;
  className?: string;
}

// Starts on "This year", as every screen's first period does, and then shows the last
// preset picked: dates typed by hand afterwards do not move it.
export function PeriodPresetSelect({ onChange, className }: PeriodPresetSelectProps) {
  const { t } = useTranslation();
  const [preset, setPreset] = useState<PeriodPreset>("this_year");
  return (
    <div className={className ?? "w-48"}>
      <Select
        value={preset}
        aria-label={t("statements.period", "Period")}
        onChange={(event) => {
          const next = event.target.value as PeriodPreset;
          setPreset(next);
          onChange(presetRange(next));
        }}
      >
        {PERIOD_PRESETS.map((option) => (
          <option key={option.value} value={option.value}>
            {t(option.key, option.label)}
          </option>
        ))}
      </Select>
    </div>
  );
}
