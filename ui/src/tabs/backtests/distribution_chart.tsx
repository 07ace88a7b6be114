import { chart_margins, TICK_LABEL_X } from "../../charts/chart_margins";
import { coordinate } from "../../charts/chart_path";
import { format_short_money } from "../../formats";
import { DISTRIBUTION_SIZE, type DistributionLayout } from "./distribution_layout";

const LABEL_Y = 242;

export function DistributionChart({ layout }: { layout: DistributionLayout }) {
  const { width, height } = DISTRIBUTION_SIZE;
  const left = chart_margins.left;
  const right = width - chart_margins.right;
  const bottom = height - chart_margins.bottom;
  return (
    <svg class="curve" viewBox={`0 0 ${width} ${height}`} role="img" aria-label="P&L distribution">
      {layout.grid.map((line) => (
        <g key={line.y}>
          <line class="grid" x1={left} x2={right} y1={coordinate(line.y)} y2={coordinate(line.y)} />
          <text class="tick" x={TICK_LABEL_X} y={coordinate(line.y + 3.5)} text-anchor="end">
            {line.label}
          </text>
        </g>
      ))}
      {layout.bars.map((bar, k) => (
        <rect
          key={k}
          class={`bar ${bar.tone}`}
          x={coordinate(bar.x)}
          y={coordinate(bar.y)}
          width={coordinate(bar.width)}
          height={coordinate(bar.height)}
          rx={coordinate(bar.radius)}
        />
      ))}
      {layout.break_even_x !== null && (
        <line
          class="baseline"
          x1={coordinate(layout.break_even_x)}
          x2={coordinate(layout.break_even_x)}
          y1={chart_margins.top}
          y2={bottom}
        />
      )}
      <text class="tick" x={left} y={LABEL_Y} text-anchor="start">
        {format_short_money(layout.lo)}
      </text>
      {layout.break_even_x !== null && (
        <text class="tick" x={coordinate(layout.break_even_x)} y={LABEL_Y} text-anchor="middle">
          break even
        </text>
      )}
      <text class="tick" x={right} y={LABEL_Y} text-anchor="end">
        {format_short_money(layout.hi)}
      </text>
    </svg>
  );
}
