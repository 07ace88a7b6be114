import type { ChartPoint } from "./chart_point";
import type { LinearScale } from "./linear_scale";

// Chart coordinates are written with one decimal.
export const coordinate = (value: number) => value.toFixed(1);

// "M" before the first point and "L" before each further one, each point "{x},{y}".
export function line_path(kept: readonly ChartPoint[], scale: LinearScale): string {
  const parts: string[] = [];
  kept.forEach((point, i) => {
    parts.push(
      `${i === 0 ? "M" : "L"}${coordinate(scale.x(point.index))},${coordinate(scale.y(point.value))}`,
    );
  });
  return parts.join(" ");
}
