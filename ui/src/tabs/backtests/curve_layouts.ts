import { chart_margins } from "../../charts/chart_margins";
import { coordinate, line_path } from "../../charts/chart_path";
import { linear_scale, type LinearScale } from "../../charts/linear_scale";
import { quarter_labels, type AxisLabel } from "../../charts/quarter_labels";
import type { EquityPoint } from "../../records";
import { drawn_drawdown_points, drawn_equity_points } from "./chart_series";

export const EQUITY_SIZE = { width: 1320, height: 280 } as const;
export const DRAWDOWN_SIZE = { width: 1320, height: 230 } as const;

export type LineLayout = { scale: LinearScale; line: string; area: string; labels: AxisLabel[] };

function lowest_and_highest(values: readonly { value: number }[]): [number, number] {
  let low = Infinity;
  let high = -Infinity;
  for (const { value } of values) {
    low = Math.min(low, value);
    high = Math.max(high, value);
  }
  return [low, high];
}

// The equity line and the area under it down to the bottom of the plot; none below two points.
export function equity_layout(curve: readonly EquityPoint[]): LineLayout | null {
  const kept = drawn_equity_points(curve);
  if (kept.length < 2) return null;
  const { width, height } = EQUITY_SIZE;
  const [low, high] = lowest_and_highest(kept);
  const scale = linear_scale(width, height, curve.length, low, high, 7);
  const line = line_path(kept, scale);
  const bottom = height - chart_margins.bottom;
  const area = `${line} L${coordinate(scale.x(curve.length - 1))},${bottom} L${coordinate(scale.x(0))},${bottom} Z`;
  return { scale, line, area, labels: quarter_labels(kept, scale.x) };
}

// The fall below the running peak, drawn down from 0 against a scale reaching at least −0.1%.
export function drawdown_layout(curve: readonly EquityPoint[]): LineLayout | null {
  const kept = drawn_drawdown_points(curve);
  if (kept.length < 2) return null;
  const { width, height } = DRAWDOWN_SIZE;
  const low = Math.min(lowest_and_highest(kept)[0], -0.1);
  const scale = linear_scale(width, height, curve.length, low, 0, 5);
  const line = line_path(kept, scale);
  const zero = coordinate(scale.y(0));
  const first = coordinate(scale.x(kept[0].index));
  const last = coordinate(scale.x(kept[kept.length - 1].index));
  const area = `${line} L${last},${zero} L${first},${zero} Z`;
  return { scale, line, area, labels: quarter_labels(kept, scale.x) };
}
