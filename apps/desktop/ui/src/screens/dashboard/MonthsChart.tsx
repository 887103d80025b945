import { useTranslation } from "react-i18next";
import {
  Bar,
  BarChart,
  CartesianGrid,
  Legend,
  ResponsiveContainer,
  Tooltip,
  XAxis,
  YAxis,
} from "recharts";
import { formatMoney, formatMoneyCompact } from "../../lib/format";
import { chartPoints, emptyChartTicks, type DashboardData } from "./dashboard";

const SERIES = [
  { key: "invoiced", label: ["dashboard.invoiced", "Invoiced"], colour: "#6366f1" },
  { key: "received", label: ["dashboard.received", "Received"], colour: "#10b981" },
  { key: "expenses", label: ["dashboard.expenses", "Expenses"], colour: "#f59e0b" },
] as const;

const AXIS_TICK = { fontSize: 11, fill: "var(--muted)" };

export default function MonthsChart({ data }: { data: DashboardData }) {
  const { t } = useTranslation();
  const money = (value: unknown) => formatMoney(Number(value), data.currency);
  const points = chartPoints(data.monthly);
  const ticks = emptyChartTicks(points);
  return (
    <div className="h-64 w-full">
      <ResponsiveContainer width="100%" height="100%">
        <BarChart data={points} margin={{ top: 4, right: 0, left: 0 }}>
          <CartesianGrid vertical={false} stroke="var(--border)" />
          <XAxis dataKey="label" axisLine={false} tickLine={false} tick={AXIS_TICK} />
          <YAxis
            width={64}
            axisLine={false}
            tickLine={false}
            tick={AXIS_TICK}
            // The one zero stands at the foot of the axis, as it does under bars.
            ticks={ticks}
            domain={ticks ? [0, 1] : undefined}
            tickFormatter={(value: number) => formatMoneyCompact(value, data.currency)}
          />
          <Tooltip
            cursor={{ fill: "var(--surface-2)" }}
            formatter={money}
            contentStyle={{
              background: "var(--surface)",
              border: "1px solid var(--border)",
              borderRadius: 10,
              fontSize: 12,
            }}
          />
          {/* The series in their own order, not sorted by their translated names. */}
          <Legend
            iconType="circle"
            iconSize={8}
            wrapperStyle={{ fontSize: 12 }}
            itemSorter={(item) => SERIES.findIndex((series) => series.key === item.dataKey)}
          />
          {SERIES.map((series) => (
            <Bar
              key={series.key}
              dataKey={series.key}
              name={t(...series.label)}
              fill={series.colour}
              radius={[4, 4, 0, 0]}
            />
          ))}
        </BarChart>
      </ResponsiveContainer>
    </div>
  );
}
