import type { ChartPoint } from "./chart_point";

export const MAX_DRAWN_POINTS = 1300;

// Cuts a long series to about MAX_DRAWN_POINTS while keeping every bucket's extremes, so peaks and
// troughs survive. Points keep their positions, so the drawn shape still spans the whole width.
export function decimate(points: readonly ChartPoint[]): ChartPoint[] {
  const n = points.length;
  if (n <= MAX_DRAWN_POINTS) return points.slice();
  const bucket = Math.ceil(n / MAX_DRAWN_POINTS);
  const kept: ChartPoint[] = [];
  for (let start = 0; start < n; start += bucket) {
    const end = Math.min(start + bucket, n);
    let lowest = start;
    let highest = start;
    for (let i = start + 1; i < end; i += 1) {
      if (points[i].value < points[lowest].value) lowest = i;
      if (points[i].value > points[highest].value) highest = i;
    }
    kept.push(points[Math.min(lowest, highest)]);
    if (lowest !== highest) kept.push(points[Math.max(lowest, highest)]);
  }
  if (kept[0] !== points[0]) kept.unshift(points[0]);
  if (kept[kept.length - 1] !== points[n - 1]) kept.push(points[n - 1]);
  return kept;
}
