import { Block, ErrorLine, Field, Note, Toolbar } from "../../blocks/blocks";
import { Button } from "../../blocks/button";
import { NumberInput } from "../../inputs/number_input";
import { SelectInput } from "../../inputs/select_input";
import type { StrategySpec } from "../../records";
import { library_choices, library_entry } from "./library";
import { SIZE_BY } from "./strategy_choices";
import type { EditProps } from "./strategy_edit";
import { sizing_for_mode } from "./strategy_edits";
import { UpperCaseInput } from "./upper_case_input";

type LibraryBlockProps = EditProps & {
  saved: StrategySpec[];
  busy: boolean;
  error: string | null;
  // Each answers whether it went on; a refused choice puts the select back.
  on_choose: (name: string) => boolean;
  on_new: () => void;
  on_delete: () => void;
};

export function LibraryBlock(props: LibraryBlockProps) {
  const { strategy, change, saved, busy, error } = props;
  const entry = library_entry(saved, strategy);
  const current = entry?.name ?? "";
  const aside = (
    <Toolbar>
      <select
        style={{ width: "220px" }}
        value={current}
        onChange={(event) => {
          if (!props.on_choose(event.currentTarget.value)) event.currentTarget.value = current;
        }}
      >
        {library_choices(saved, strategy).map(([value, caption]) => (
          <option key={value} value={value}>
            {caption}
          </option>
        ))}
      </select>
      <Button class="toggle" disabled={busy} onClick={props.on_new}>
        New
      </Button>
      <Button class="toggle" disabled={busy || entry === null} onClick={props.on_delete}>
        Delete
      </Button>
    </Toolbar>
  );
  const sizing = strategy.sizing;
  const percent = sizing.mode === "percent_of_capital";
  return (
    <Block title="Library" aside={aside}>
      <ErrorLine text={error} />
      <div class="form">
        <Field caption="Name">
          <input
            type="text"
            value={strategy.name}
            onInput={(event) => change({ ...strategy, name: event.currentTarget.value })}
          />
        </Field>
        <Field caption="Underlying">
          <UpperCaseInput
            value={strategy.underlying}
            on_change={(underlying) => change({ ...strategy, underlying })}
          />
        </Field>
        <Field caption="Size by">
          <SelectInput
            value={sizing.mode}
            choices={SIZE_BY}
            on_change={(mode) => change({ ...strategy, sizing: sizing_for_mode(mode) })}
          />
        </Field>
        <Field caption={percent ? "Percent" : "Contracts"}>
          <NumberInput
            value={sizing.value}
            whole={!percent}
            minimum={percent ? 0 : 1}
            on_change={(value) => change({ ...strategy, sizing: { ...sizing, value } })}
          />
        </Field>
      </div>
      <Note>
        A run on loaded history needs Underlying to name the chain, by its underlying (SPX) or its option root
        (SPXW). Any other name is refused rather than run on the wrong contracts.
      </Note>
      {percent && (
        <Note>
          Each entry takes as many contracts as that share of the account will carry as margin, so the size
          follows the equity curve. An entry the free capital cannot reach one contract of is skipped, and the
          run reports how many.
        </Note>
      )}
    </Block>
  );
}
