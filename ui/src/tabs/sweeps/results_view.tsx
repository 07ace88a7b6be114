// A sweep's result: the metric choice, the heatmap or the runs table, and the detail of one run.
import { useCallback, useMemo, useState } from "preact/hooks";
import { Toolbar } from "../../blocks/blocks";
import type { SweepResult, SweepRun } from "../../records";
import { Heatmap } from "./heatmap";
import { run_summary, run_title } from "./run_texts";
import { RunsTable } from "./runs_table";
import { best_run, metric_by_key, metric_scale, metric_values, sweep_metrics, type MetricKey } from "./sweep_metrics";

// The pointed-at run, tied to the result it belongs to so that a new result drops it.
type Hovered = { result: SweepResult; index: number };

export function ResultsView({ result }: { result: SweepResult }) {
  const [metric_key, set_metric_key] = useState<MetricKey>("total_pnl");
  const [table_mode, set_table_mode] = useState(false);
  const [hovered, set_hovered] = useState<Hovered | null>(null);

  const metric = metric_by_key(metric_key);
  const values = useMemo(() => metric_values(result.runs, metric), [result, metric]);
  const scale = useMemo(() => metric_scale(metric, values), [metric, values]);
  const best = useMemo(() => best_run(values, metric), [values, metric]);
  const on_hover = useCallback(
    (index: number | null) => set_hovered(index === null ? null : { result, index }),
    [result],
  );
  const two_axes = result.axis_values.length === 2;
  // Up to 10,000 cells: the same element is handed back while its inputs stay, so pointing at a
  // cell re-renders only the detail box.
  const heatmap = useMemo(
    () => <Heatmap result={result} metric={metric} values={values} scale={scale} best={best} on_hover={on_hover} />,
    [result, metric, values, scale, best, on_hover],
  );
  const table = useMemo(() => <RunsTable result={result} />, [result]);

  const shown_index = hovered !== null && hovered.result === result ? hovered.index : best;
  const shown_run = shown_index === null ? undefined : result.runs[shown_index];

  return (
    <>
      <Toolbar>
        <select
          value={metric.key}
          style={{ width: "200px" }}
          aria-label="metric"
          onChange={(event) => set_metric_key(metric_by_key(event.currentTarget.value).key)}
        >
          {sweep_metrics.map((option) => (
            <option key={option.key} value={option.key}>
              {option.caption}
            </option>
          ))}
        </select>
        {two_axes && (
          <button type="button" class="toggle" onClick={() => set_table_mode(!table_mode)}>
            {table_mode ? "Heatmap" : "Table"}
          </button>
        )}
        <span class="muted">{result.runs.length} runs</span>
      </Toolbar>
      {two_axes && !table_mode ? heatmap : table}
      {shown_run && <RunDetail result={result} run={shown_run} />}
    </>
  );
}

function RunDetail({ result, run }: { result: SweepResult; run: SweepRun }) {
  return (
    <div class="detail">
      <strong>{run_title(result, run)}</strong>
      <span class="muted">{run_summary(run)}</span>
    </div>
  );
}
