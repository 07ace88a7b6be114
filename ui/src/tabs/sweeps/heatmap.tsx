// The grid of a two-axis result: rows are the first axis's values, columns the second's, and each
// cell is coloured by the chosen metric.
import { MISSING } from "../../formats";
import type { SweepResult } from "../../records";
import { cell_colour, legend, type MetricScale, type SweepMetric } from "./sweep_metrics";

export type HeatmapProps = {
  result: SweepResult;
  metric: SweepMetric;
  values: (number | null)[];
  scale: MetricScale;
  best: number | null;
  // The run pointed at, or null once the pointer leaves it.
  on_hover: (index: number | null) => void;
};

export function Heatmap({ result, metric, values, scale, best, on_hover }: HeatmapProps) {
  const [rows, columns] = result.axis_values;
  const [row_label, column_label] = result.axis_labels;
  const width = columns.length;
  const cell = (index: number) => {
    const value = values[index] ?? null;
    const exists = index < result.runs.length;
    return (
      <div
        key={index}
        class={index === best ? "cell best" : "cell"}
        style={{ background: cell_colour(value, metric, scale) }}
        onMouseEnter={exists ? () => on_hover(index) : undefined}
        onMouseLeave={exists ? () => on_hover(null) : undefined}
      >
        {value === null ? MISSING : metric.format(value)}
      </div>
    );
  };
  return (
    <>
      <div class="heatmap" style={{ gridTemplateColumns: `auto repeat(${width}, minmax(72px, 1fr))` }}>
        <div class="axis-corner muted">
          {row_label} ╲ {column_label}
        </div>
        {columns.map((text, column) => (
          <div class="axis-head muted" key={`column ${column}`}>
            {text}
          </div>
        ))}
        {rows.map((text, row) => (
          <div class="heatmap-row" style={{ display: "contents" }} key={`row ${row}`}>
            <div class="axis-head muted">{text}</div>
            {columns.map((_, column) => cell(row * width + column))}
          </div>
        ))}
      </div>
      <Legend metric={metric} scale={scale} />
    </>
  );
}

function Legend({ metric, scale }: { metric: SweepMetric; scale: MetricScale }) {
  const { low, high, gradient } = legend(metric, scale);
  return (
    <div class="legend">
      <span class="muted">{low}</span>
      <span class="legend-ramp" style={{ background: gradient }} />
      <span class="muted">{high}</span>
      <span class="muted">{metric.caption}</span>
    </div>
  );
}
