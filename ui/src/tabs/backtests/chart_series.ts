import type { ChartPoint } from "../../charts/chart_point";
import type { EquityPoint } from "../../records";

export function equity_points(curve: readonly EquityPoint[]): ChartPoint[] {
  return curve.map((point, index) => ({ index, value: point.equity, date: point.time.date }));
}

// How far each point lies below the highest equity so far, in per cent of that peak.
export function drawdown_points(curve: readonly EquityPoint[]): ChartPoint[] {
  if (curve.length === 0) return [];
  let peak = curve[0].equity;
  return curve.map((point, index) => {
    if (point.equity > peak) peak = point.equity;
    const value = peak > 0 ? ((point.equity - peak) / peak) * 100 : 0;
    return { index, value, date: point.time.date };
  });
}
