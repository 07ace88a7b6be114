import { Block, Field } from "../../blocks/blocks";
import { NumberInput } from "../../inputs/number_input";
import { SelectInput } from "../../inputs/select_input";
import type { EntrySpec } from "../../records";
import { FREQUENCIES } from "./strategy_choices";
import type { EditProps } from "./strategy_edit";
import { frequency_for_mode } from "./strategy_edits";

export function EntryBlock({ strategy, change }: EditProps) {
  const entry = strategy.entry;
  const frequency = entry.frequency;
  const edit = (edited: EntrySpec) => change({ ...strategy, entry: edited });
  return (
    <Block title="Entry">
      <div class="form">
        <Field caption="DTE">
          <NumberInput value={entry.dte} whole minimum={0} on_change={(dte) => edit({ ...entry, dte })} />
        </Field>
        <Field caption="Time ET">
          <input
            type="text"
            value={entry.time_et}
            onInput={(event) => edit({ ...entry, time_et: event.currentTarget.value })}
          />
        </Field>
        <Field caption="Frequency" wide>
          <SelectInput
            value={frequency.mode}
            choices={FREQUENCIES}
            on_change={(mode) => edit({ ...entry, frequency: frequency_for_mode(mode, frequency) })}
          />
        </Field>
        {frequency.mode === "every_n_days" && (
          <Field caption="Days between">
            <NumberInput
              value={frequency.value}
              whole
              minimum={1}
              on_change={(value) => edit({ ...entry, frequency: { mode: "every_n_days", value } })}
            />
          </Field>
        )}
        <Field caption="Max open">
          <NumberInput
            value={entry.max_concurrent}
            whole
            minimum={1}
            on_change={(max_concurrent) => edit({ ...entry, max_concurrent })}
          />
        </Field>
      </div>
    </Block>
  );
}
