import { chart_margins, TICK_LABEL_X } from "./chart_margins";
import { coordinate } from "./chart_path";

type ValueGridProps = {
  width: number;
  height: number;
  ticks: number[];
  y: (value: number) => number;
  label: (tick: number) => string;
};

// A grid line and a value label per tick, then the line at the bottom of the plot.
export function ValueGrid({ width, height, ticks, y, label }: ValueGridProps) {
  const x1 = chart_margins.left;
  const x2 = width - chart_margins.right;
  const bottom = height - chart_margins.bottom;
  return (
    <g>
      {ticks.map((tick, k) => (
        <g key={k}>
          <line class="grid" x1={x1} x2={x2} y1={coordinate(y(tick))} y2={coordinate(y(tick))} />
          <text class="tick" x={TICK_LABEL_X} y={coordinate(y(tick) + 3.5)} text-anchor="end">
            {label(tick)}
          </text>
        </g>
      ))}
      <line class="grid" x1={x1} x2={x2} y1={bottom} y2={bottom} />
    </g>
  );
}
