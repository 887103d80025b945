import type { DashboardData, MonthFigures } from "../../core/replyShapes";
import { formatMonthShort } from "../../lib/format";

export interface ChartPoint {
  label: string;
  invoiced: number;
  received: number;
  expenses: number;
}

// One bar group per month, oldest first, labelled by the month's short name.
export function chartPoints(monthly: readonly MonthFigures[]): ChartPoint[] {
  return monthly.map(({ month, invoiced, received, expenses }) => ({
    label: formatMonthShort(month),
    invoiced,
    received,
    expenses,
  }));
}

// The value axis's ticks where the chart must choose them: a year without a single amount
// has one, at zero, where the axis would otherwise write its zero five times over.
export function emptyChartTicks(points: readonly ChartPoint[]): number[] | undefined {
  const empty = points.every(
    (point) => point.invoiced === 0 && point.received === 0 && point.expenses === 0,
  );
  return empty ? [0] : undefined;
}

// What the header's currency menu shows: nothing when the figures are in the only
// currency there is; otherwise the reply's codes as they are, with a blank face when the
// figures are in a currency that has no documents.
export function currencyMenu(data: Pick<DashboardData, "currency" | "currencies">): {
  options: string[];
  value: string;
} | null {
  if (!data.currencies.some((code) => code !== data.currency)) return null;
  return {
    options: data.currencies,
    value: data.currencies.includes(data.currency) ? data.currency : "",
  };
}

// Five round values from `low` to `high` for the value axis, zero among them: the step is
// the span's quarter rounded up to a twentieth of its power of ten (a tenth below 10), and
// grows by that much until five ticks reach both ends.
export function valueTicks(low: number, high: number, count = 5): number[] {
  if (low === high) {
    const middle = Math.floor((count - 1) / 2);
    const base = low === 0 ? middle : Math.floor(low);
    return Array.from({ length: count }, (_, index) => base + index - middle);
  }
  const rough = (high - low) / (count - 1);
  const digits = Math.floor(Math.log10(rough)) + 1;
  const scale = digits !== 1 ? 0.05 : 0.1;
  const unit = scale * 10 ** digits;
  // Whole steps of the unit, so the ticks stay exact for the minor units they count.
  const exact = (value: number) => Math.round(value * 1e9) / 1e9;
  for (let steps = Math.ceil(exact(rough / unit)); ; steps++) {
    const step = exact(steps * unit);
    const middle =
      low <= 0 && high >= 0 ? 0 : exact((low + high) / 2 - (((low + high) / 2) % step));
    let below = Math.ceil(exact((middle - low) / step));
    let above = Math.ceil(exact((high - middle) / step));
    const used = below + above + 1;
    if (used > count) continue;
    if (high > 0) above += count - used;
    else below += count - used;
    return Array.from({ length: below + above + 1 }, (_, index) =>
      exact(middle + (index - below) * step),
    );
  }
}
