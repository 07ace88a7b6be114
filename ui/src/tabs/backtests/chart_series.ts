import type { ChartPoint } from "../../charts/chart_point";
import { decimate } from "../../charts/decimate";
import type { EquityPoint } from "../../records";

// The values are gathered into a flat array first: a year of one-minute bars is about 100,000
// points, and only the few kept by `decimate` become chart points.
function kept_points(curve: readonly EquityPoint[], values: Float64Array): ChartPoint[] {
  return decimate(values).map((index) => ({ index, value: values[index], date: curve[index].time.date }));
}

export function equity_values(curve: readonly EquityPoint[]): Float64Array {
  const values = new Float64Array(curve.length);
  for (let i = 0; i < curve.length; i += 1) values[i] = curve[i].equity;
  return values;
}

// How far each point lies below the highest equity so far, in per cent of that peak.
export function drawdown_values(curve: readonly EquityPoint[]): Float64Array {
  const values = new Float64Array(curve.length);
  let peak = curve.length > 0 ? curve[0].equity : 0;
  for (let i = 0; i < curve.length; i += 1) {
    const equity = curve[i].equity;
    if (equity > peak) peak = equity;
    values[i] = peak > 0 ? ((equity - peak) / peak) * 100 : 0;
  }
  return values;
}

export const drawn_equity_points = (curve: readonly EquityPoint[]) =>
  kept_points(curve, equity_values(curve));
export const drawn_drawdown_points = (curve: readonly EquityPoint[]) =>
  kept_points(curve, drawdown_values(curve));
