import { useLayoutEffect, useRef, useState, type MouseEvent } from "react";
import { useTranslation } from "react-i18next";
import type { DashboardData } from "../../core/replyShapes";
import { formatMoney, formatMoneyCompact } from "../../lib/format";
import { chartPoints, emptyChartTicks, valueTicks, type ChartPoint } from "./dashboard";

const SERIES = [
  // `text`: the series' colour for its words, darker on light and lighter on dark, so they
  // read at 4.5:1 where the bars' own colour does not.
  {
    key: "invoiced",
    label: ["dashboard.invoiced", "Invoiced"],
    colour: "#6366f1",
    text: "text-brand-600 dark:text-brand-300",
  },
  {
    key: "received",
    label: ["dashboard.received", "Received"],
    colour: "#10b981",
    text: "text-emerald-700 dark:text-emerald-400",
  },
  {
    key: "expenses",
    label: ["dashboard.expenses", "Expenses"],
    colour: "#f59e0b",
    text: "text-amber-700 dark:text-amber-400",
  },
] as const;

// The box is 256 px high; the month labels and the legend take their rows from it.
const HEIGHT = 256;
const TOP = 4;
const VALUE_AXIS = 64;
const MONTH_AXIS = 30;
const LEGEND = 28;
// Between two months a tenth of a month's width on each side; between two bars of a month 4 px.
const MONTH_GAP = 0.1;
const BAR_GAP = 4;
const RADIUS = 4;
// The tooltip keeps this far from the pointer, on the side where it fits.
const TOOLTIP_OFFSET = 10;

// A bar whose end away from the axis has its corners rounded.
function barPath(x: number, width: number, from: number, to: number): string {
  const height = Math.abs(to - from);
  const r = Math.min(RADIUS, width / 2, height);
  const up = to < from;
  const end = to;
  const bend = up ? end + r : end - r;
  const corner = up ? 1 : 0;
  return [
    `M${x},${from}`,
    `L${x},${bend}`,
    `A${r},${r} 0 0 ${corner} ${x + r},${end}`,
    `L${x + width - r},${end}`,
    `A${r},${r} 0 0 ${corner} ${x + width},${bend}`,
    `L${x + width},${from}`,
    "Z",
  ].join(" ");
}

function useWidth() {
  const ref = useRef<HTMLDivElement>(null);
  const [width, setWidth] = useState(0);
  useLayoutEffect(() => {
    const box = ref.current;
    if (!box) return;
    setWidth(box.clientWidth);
    const observer = new ResizeObserver(() => setWidth(box.clientWidth));
    observer.observe(box);
    return () => observer.disconnect();
  }, []);
  return [ref, width] as const;
}

interface Hovered {
  index: number;
  x: number;
  y: number;
}

// The last twelve months as three bars each, drawn as one SVG picture.
export function MonthsChart({ data }: { data: DashboardData }) {
  const { t } = useTranslation();
  const [boxRef, width] = useWidth();
  const [hovered, setHovered] = useState<Hovered | null>(null);
  const tooltipRef = useRef<HTMLDivElement>(null);
  const points = chartPoints(data.monthly);
  const values = points.flatMap((point) => SERIES.map((series) => point[series.key]));
  const ticks =
    emptyChartTicks(points) ?? valueTicks(Math.min(0, ...values), Math.max(0, ...values));
  const low = ticks[0];
  // The one zero of a year without amounts stands at the foot of the axis.
  const high = ticks.length > 1 ? ticks[ticks.length - 1] : low + 1;

  const plotLeft = VALUE_AXIS;
  const plotWidth = Math.max(0, width - plotLeft);
  const plotBottom = HEIGHT - LEGEND - MONTH_AXIS;
  const plotHeight = plotBottom - TOP;
  const y = (value: number) =>
    high === low ? plotBottom : plotBottom - ((value - low) / (high - low)) * plotHeight;
  const band = points.length > 0 ? plotWidth / points.length : 0;
  const gap = band * MONTH_GAP;
  const barWidth = Math.max(0, (band - 2 * gap - (SERIES.length - 1) * BAR_GAP) / SERIES.length);

  const hover = (event: MouseEvent<SVGSVGElement>) => {
    const frame = event.currentTarget.getBoundingClientRect();
    const x = event.clientX - frame.left;
    const pointerY = event.clientY - frame.top;
    const index = Math.floor((x - plotLeft) / band);
    const inside = band > 0 && index >= 0 && index < points.length && pointerY <= plotBottom;
    setHovered(inside ? { index, x, y: pointerY } : null);
  };
  const shown: ChartPoint | null = hovered ? points[hovered.index] : null;
  const tooltipWidth = tooltipRef.current?.offsetWidth ?? 0;
  const tooltipLeft =
    hovered && hovered.x + TOOLTIP_OFFSET + tooltipWidth > width
      ? hovered.x - TOOLTIP_OFFSET - tooltipWidth
      : (hovered?.x ?? 0) + TOOLTIP_OFFSET;

  return (
    <div ref={boxRef} className="relative h-64 w-full text-[11px]">
      {width > 0 && (
        <svg
          width={width}
          height={HEIGHT - LEGEND}
          className="block"
          onMouseMove={hover}
          onMouseLeave={() => setHovered(null)}
        >
          {hovered && (
            <rect
              x={plotLeft + hovered.index * band}
              y={TOP}
              width={band}
              height={plotHeight}
              fill="var(--surface-2)"
            />
          )}
          {ticks.map((tick) => (
            <line
              key={tick}
              x1={plotLeft}
              x2={plotLeft + plotWidth}
              y1={y(tick)}
              y2={y(tick)}
              stroke="var(--border)"
            />
          ))}
          {ticks.map((tick) => (
            <text
              key={tick}
              data-chart="value-tick"
              x={plotLeft - 8}
              y={y(tick)}
              dy="0.355em"
              textAnchor="end"
              fill="var(--muted)"
            >
              {formatMoneyCompact(tick, data.currency)}
            </text>
          ))}
          {points.map((point, index) => (
            <g key={index}>
              {SERIES.map((series, place) => {
                const value = point[series.key];
                if (value === 0 || barWidth === 0) return null;
                const x = plotLeft + index * band + gap + place * (barWidth + BAR_GAP);
                return (
                  <path
                    key={series.key}
                    data-chart="bar"
                    d={barPath(x, barWidth, y(Math.max(low, 0)), y(value))}
                    fill={series.colour}
                  />
                );
              })}
              <text
                data-chart="month-tick"
                x={plotLeft + (index + 0.5) * band}
                y={plotBottom + 8}
                dy="0.71em"
                textAnchor="middle"
                fill="var(--muted)"
              >
                {point.label}
              </text>
            </g>
          ))}
        </svg>
      )}
      <ul className="flex items-center justify-center gap-4 text-[12px]" style={{ height: LEGEND }}>
        {SERIES.map((series) => (
          <li key={series.key} className="flex items-center gap-1">
            <span
              aria-hidden
              className="inline-block size-2 rounded-full"
              style={{ background: series.colour }}
            />
            <span data-chart="legend" className={series.text}>
              {t(...series.label)}
            </span>
          </li>
        ))}
      </ul>
      {hovered && shown && (
        <div
          ref={tooltipRef}
          role="tooltip"
          className="pointer-events-none absolute z-10 whitespace-nowrap rounded-[10px] border border-app p-2.5 text-[12px] shadow-sm"
          style={{
            background: "var(--surface)",
            left: Math.max(0, tooltipLeft),
            top: Math.min(hovered.y + TOOLTIP_OFFSET, HEIGHT - LEGEND - 80),
          }}
        >
          <p className="m-0">{shown.label}</p>
          {SERIES.map((series) => (
            <p key={series.key} className={`m-0 pt-1 ${series.text}`}>
              {t("common.label_value", "{{label}}: {{value}}", {
                label: t(...series.label),
                value: formatMoney(shown[series.key], data.currency),
              })}
            </p>
          ))}
        </div>
      )}
    </div>
  );
}
