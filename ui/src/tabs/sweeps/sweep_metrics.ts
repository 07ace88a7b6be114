// What the heatmap colours by: the metrics, their scale over a result, the cell colours and the best run.
import { format_percent, format_whole_dollars } from "../../formats";
import type { BacktestStats, SweepRun } from "../../records";

export type MetricKey = "total_pnl" | "cagr" | "return_on_margin" | "profit_factor" | "win_rate" | "max_drawdown_pct";

export type SweepMetric = {
  key: MetricKey;
  caption: string;
  // None: the scale starts at the smallest value.
  midpoint: number | null;
  higher_is_better: boolean;
  value: (stats: BacktestStats) => number | null;
  format: (value: number) => string;
};

// The core writes a figure that is not finite as null.
export function finite(value: number | null | undefined): number | null {
  return typeof value === "number" && Number.isFinite(value) ? value : null;
}

function return_on_margin(stats: BacktestStats): number | null {
  const margin = finite(stats.max_margin_used);
  const pnl = finite(stats.total_pnl);
  return margin !== null && margin > 0 && pnl !== null ? (pnl / margin) * 100 : null;
}

export const sweep_metrics: readonly SweepMetric[] = [
  {
    key: "total_pnl",
    caption: "Total P&L",
    midpoint: 0,
    higher_is_better: true,
    value: (stats) => finite(stats.total_pnl),
    format: format_whole_dollars,
  },
  {
    key: "cagr",
    caption: "CAGR",
    midpoint: 0,
    higher_is_better: true,
    value: (stats) => finite(stats.cagr),
    format: (value) => format_percent(value, 1),
  },
  {
    key: "return_on_margin",
    caption: "Return on margin",
    midpoint: 0,
    higher_is_better: true,
    value: return_on_margin,
    format: (value) => format_percent(value, 0),
  },
  {
    key: "profit_factor",
    caption: "Profit factor",
    midpoint: 1,
    higher_is_better: true,
    value: (stats) => finite(stats.profit_factor),
    format: (value) => value.toFixed(2),
  },
  {
    key: "win_rate",
    caption: "Win rate",
    midpoint: null,
    higher_is_better: true,
    value: (stats) => finite(stats.win_rate),
    format: (value) => format_percent(value, 0),
  },
  {
    key: "max_drawdown_pct",
    caption: "Max drawdown",
    midpoint: null,
    higher_is_better: false,
    value: (stats) => finite(stats.max_drawdown_pct),
    format: (value) => format_percent(value, 1),
  },
];

export function metric_by_key(key: string): SweepMetric {
  return sweep_metrics.find((metric) => metric.key === key) ?? sweep_metrics[0];
}

export type MetricScale = { midpoint: number; extent: number };

export function metric_scale(metric: SweepMetric, values: readonly (number | null)[]): MetricScale {
  const present = values.filter((value): value is number => value !== null);
  if (present.length === 0) return { midpoint: 0, extent: 0 };
  const midpoint = metric.midpoint ?? Math.min(...present);
  const extent = present.reduce((largest, value) => Math.max(largest, Math.abs(value - midpoint)), 0);
  return { midpoint, extent };
}

export type Rgb = readonly [number, number, number];

export const BASE_COLOUR: Rgb = [26, 23, 18];
export const GOOD_COLOUR: Rgb = [79, 169, 107];
export const BAD_COLOUR: Rgb = [201, 74, 59];

export const rgb_text = ([r, g, b]: Rgb) => `rgb(${r}, ${g}, ${b})`;

export function blend(target: Rgb, t: number): Rgb {
  const channel = (i: number) => Math.round(BASE_COLOUR[i] + (target[i] - BASE_COLOUR[i]) * t);
  return [channel(0), channel(1), channel(2)];
}

export function cell_colour(value: number | null, metric: SweepMetric, scale: MetricScale): string {
  if (value === null) return rgb_text(BASE_COLOUR);
  const d = value - scale.midpoint;
  const good = d >= 0 === metric.higher_is_better;
  const t = scale.extent > 0 ? Math.min(Math.abs(d) / scale.extent, 1) : 0;
  return rgb_text(blend(good ? GOOD_COLOUR : BAD_COLOUR, t));
}

// The position of the earliest strictly best run; null when no run has a value.
export function best_run(values: readonly (number | null)[], metric: SweepMetric): number | null {
  let best: number | null = null;
  for (let index = 0; index < values.length; index += 1) {
    const value = values[index];
    if (value === null) continue;
    if (best === null) best = index;
    else if (metric.higher_is_better ? value > values[best]! : value < values[best]!) best = index;
  }
  return best;
}

export const metric_values = (runs: readonly SweepRun[], metric: SweepMetric) =>
  runs.map((run) => metric.value(run.stats));

export type Legend = { low: string; high: string; gradient: string };

export function legend(metric: SweepMetric, scale: MetricScale): Legend {
  const side = metric.higher_is_better ? GOOD_COLOUR : BAD_COLOUR;
  let stops: Rgb[];
  let low: number;
  if (metric.midpoint === null) {
    stops = [BASE_COLOUR, side];
    low = scale.midpoint;
  } else {
    stops = metric.higher_is_better ? [BAD_COLOUR, BASE_COLOUR, GOOD_COLOUR] : [GOOD_COLOUR, BASE_COLOUR, BAD_COLOUR];
    low = scale.midpoint - scale.extent;
  }
  return {
    low: metric.format(low),
    high: metric.format(scale.midpoint + scale.extent),
    gradient: `linear-gradient(to right, ${stops.map(rgb_text).join(", ")})`,
  };
}
