import { DateAxis } from "../../charts/date_axis";
import { ValueGrid } from "../../charts/value_grid";
import { format_percent, format_short_money } from "../../formats";
import { DRAWDOWN_SIZE, EQUITY_SIZE, type LineLayout } from "./curve_layouts";

export function EquityChart({ layout }: { layout: LineLayout }) {
  const { width, height } = EQUITY_SIZE;
  return (
    <svg class="curve" viewBox={`0 0 ${width} ${height}`} role="img" aria-label="Equity curve">
      <defs>
        <linearGradient id="equityFill" x1="0" y1="0" x2="0" y2="1">
          <stop class="fill-top" offset="0" />
          <stop class="fill-bottom" offset="1" />
        </linearGradient>
      </defs>
      <ValueGrid
        width={width}
        height={height}
        ticks={layout.scale.ticks}
        y={layout.scale.y}
        label={format_short_money}
      />
      <path class="equity-area" d={layout.area} />
      <path class="equity" d={layout.line} />
      <DateAxis labels={layout.labels} height={height} />
    </svg>
  );
}

const drawdown_label = (tick: number) => format_percent(tick, 1);

export function DrawdownChart({ layout }: { layout: LineLayout }) {
  const { width, height } = DRAWDOWN_SIZE;
  return (
    <svg class="curve" viewBox={`0 0 ${width} ${height}`} role="img" aria-label="Drawdown">
      <ValueGrid
        width={width}
        height={height}
        ticks={layout.scale.ticks}
        y={layout.scale.y}
        label={drawdown_label}
      />
      <path class="underwater" d={layout.area} />
      <path class="underwater-edge" d={layout.line} />
      <DateAxis labels={layout.labels} height={height} />
    </svg>
  );
}
