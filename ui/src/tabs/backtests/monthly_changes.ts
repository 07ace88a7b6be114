import type { EquityPoint } from "../../records";

const DAY_MS = 86_400_000;

// month is 1 … 12; change is in per cent.
export type MonthChange = { year: number; month: number; change: number };

// Each month's change from the previous month's last equity; the first month's from the start of
// the curve. Months are UTC calendar months of the points' dates.
export function monthly_changes(curve: readonly EquityPoint[]): MonthChange[] {
  if (curve.length === 0) return [];
  const last_equity = new Map<number, number>();
  // Points of one day share a month; the calendar is consulted once per day.
  let day = NaN;
  let month_key = 0;
  for (const point of curve) {
    if (point.time.date !== day) {
      day = point.time.date;
      const date = new Date(day * DAY_MS);
      month_key = date.getUTCFullYear() * 12 + date.getUTCMonth();
    }
    last_equity.set(month_key, point.equity);
  }
  let previous = curve[0].equity;
  return [...last_equity.keys()]
    .sort((a, b) => a - b)
    .map((key) => {
      const equity = last_equity.get(key)!;
      const change = previous > 0 ? ((equity - previous) / previous) * 100 : 0;
      previous = equity;
      return { year: Math.floor(key / 12), month: (key % 12) + 1, change };
    });
}

// The colour strength of a cell: 0.08 for no change up to 0.5 for the largest.
export function month_alpha(change: number, largest: number): number {
  return 0.08 + 0.42 * Math.min(Math.abs(change) / largest, 1);
}

export function month_colour(change: number, largest: number): string {
  const alpha = month_alpha(change, largest);
  return change >= 0 ? `rgba(79, 169, 107, ${alpha})` : `rgba(201, 74, 59, ${alpha})`;
}

// The scale of the colours: the largest absolute change, at least 0.1.
export function largest_change(changes: readonly MonthChange[]): number {
  return changes.reduce((largest, { change }) => Math.max(largest, Math.abs(change)), 0.1);
}
