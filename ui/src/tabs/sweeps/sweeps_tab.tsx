import { useEffect, useState } from "preact/hooks";
import { Block, ErrorLine, Note, Strip, Toolbar } from "../../blocks/blocks";
import { Button, SteadyCaption } from "../../blocks/button";
import { Exports } from "../../blocks/exports";
import { default_sweep, export_sweep_csv, run_loaded_sweep, run_synthetic_sweep } from "../../commands";
import { describe_error } from "../../describe_error";
import { format_count } from "../../formats";
import type { SweepResult, SweepSpec } from "../../records";
import type { TabProps } from "../../shell_state";
import { chain_facts } from "../../texts";
import { AxisEditor } from "./axis_editor";
import {
  axis_input_errors,
  combination_count,
  COMBINATION_LIMIT,
  inputs_from_sweep,
  new_axis_input,
  sweep_axes,
  type AxisInput,
} from "./axis_inputs";
import { ResultsView } from "./results_view";

function run_caption(running: boolean, inputs: number, count: number): string {
  if (running) return "Running…";
  if (inputs === 0) return "Run sweep";
  return `Run ${format_count(count)} ${count === 1 ? "combination" : "combinations"}`;
}

const AXES_NOTE =
  "Comma-separated values, and the word off sweeps a rule to nothing. Every combination runs against the same " +
  "chain in parallel, so a wider grid costs nothing extra. Two axes draw a heatmap, any other number lists the runs.";

export function SweepsTab({ shell }: TabProps) {
  const [inputs, set_inputs] = useState<AxisInput[]>([]);
  const [result, set_result] = useState<SweepResult | null>(null);
  const [running, set_running] = useState(false);
  const [error, set_error] = useState<string | null>(null);

  useEffect(() => {
    default_sweep().then(
      (sweep) => set_inputs(inputs_from_sweep(sweep)),
      (failure) => set_error(describe_error(failure)),
    );
  }, []);

  const strategy = shell.strategy;
  const legs = strategy?.legs.length ?? 0;
  const errors = axis_input_errors(inputs);
  const axes = sweep_axes(inputs);
  const count = combination_count(axes);
  const over_limit = count > COMBINATION_LIMIT;
  const can_run =
    !running && strategy !== null && inputs.length > 0 && errors.every((text) => text === null) && !over_limit;
  const added = new_axis_input(inputs, legs);

  const run = () => {
    if (!can_run) return;
    const sweep: SweepSpec = { base: strategy, axes };
    set_running(true);
    set_error(null);
    (shell.chain !== null ? run_loaded_sweep(sweep) : run_synthetic_sweep(sweep))
      .then(set_result, (failure) => set_error(describe_error(failure)))
      .finally(() => set_running(false));
  };

  const run_button = (
    <Button class="run" disabled={!can_run} onClick={run}>
      <SteadyCaption
        idle={run_caption(false, inputs.length, count)}
        busy={run_caption(true, inputs.length, count)}
        acting={running}
      />
    </Button>
  );
  const add_button = (
    <Toolbar>
      <Button class="toggle" disabled={added === null} onClick={() => added && set_inputs([...inputs, added])}>
        Add axis
      </Button>
    </Toolbar>
  );

  return (
    <div class="panel wide">
      <Strip title={strategy?.name ?? "No strategy"} facts={chain_facts(shell.chain)} action={run_button} />
      <Block title="Axes" aside={add_button}>
        {inputs.length > 0 ? (
          <AxisEditor inputs={inputs} errors={errors} legs={legs} on_change={set_inputs} />
        ) : (
          <Note>Add an axis to start a sweep.</Note>
        )}
        {over_limit && (
          <p class="error">
            {format_count(count)} combinations is over the {format_count(COMBINATION_LIMIT)} limit. Remove values or an
            axis to run the sweep.
          </p>
        )}
        <Note>{AXES_NOTE}</Note>
      </Block>
      <ErrorLine text={error} />
      {result && (
        <Block title="Results" aside={<Exports items={[{ label: "Export grid", run: () => export_sweep_csv(result) }]} />}>
          <ResultsView result={result} />
        </Block>
      )}
    </div>
  );
}
