import { chart_margins } from "./chart_margins";

export type LinearScale = {
  x: (position: number) => number;
  y: (value: number) => number;
  ticks: number[];
};

// x spreads the positions 0 … n − 1 of the whole series over the plot's width, y maps low … high
// onto its height (high at the top).
export function linear_scale(
  width: number,
  height: number,
  n: number,
  low: number,
  high: number,
  tick_count = 5,
): LinearScale {
  const { left, right, top, bottom } = chart_margins;
  const span = high - low === 0 ? 1 : high - low;
  const last = Math.max(n - 1, 1);
  const ticks: number[] = [];
  for (let k = 0; k < tick_count; k += 1) ticks.push(low + (span * k) / (tick_count - 1));
  return {
    x: (position) => left + (position / last) * (width - left - right),
    y: (value) => top + (1 - (value - low) / span) * (height - top - bottom),
    ticks,
  };
}
