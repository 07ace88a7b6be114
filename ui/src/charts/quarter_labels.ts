import type { ChartPoint } from "./chart_point";

const MONTHS = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"];
const DAY_MS = 86_400_000;
const MOST_LABELS = 12;

export type AxisLabel = { x: number; text: string };

// A date label wherever the UTC calendar quarter changes, thinned to at most twelve: the first and
// every k-th after it.
export function quarter_labels(kept: readonly ChartPoint[], x: (position: number) => number): AxisLabel[] {
  const noted: AxisLabel[] = [];
  let previous_quarter: number | null = null;
  for (const point of kept) {
    const date = new Date(point.date * DAY_MS);
    const year = date.getUTCFullYear();
    const month = date.getUTCMonth();
    const quarter = year * 4 + Math.floor(month / 3);
    if (quarter !== previous_quarter) {
      const yy = String(((year % 100) + 100) % 100).padStart(2, "0");
      noted.push({ x: x(point.index), text: `${MONTHS[month]} '${yy}` });
    }
    previous_quarter = quarter;
  }
  const k = Math.ceil(noted.length / MOST_LABELS);
  return noted.filter((_, i) => i % k === 0);
}
