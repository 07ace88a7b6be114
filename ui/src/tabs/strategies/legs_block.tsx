import { Block, Note, Toolbar } from "../../blocks/blocks";
import { Button } from "../../blocks/button";
import { use_removal_focus } from "../../blocks/removal_focus";
import { NumberInput, OptionalNumberInput } from "../../inputs/number_input";
import { SelectInput } from "../../inputs/select_input";
import type { LegSpec, StrikeSelector } from "../../records";
import { OPTION_TYPES, SIDES, STRIKE_MODES } from "./strategy_choices";
import type { EditProps } from "./strategy_edit";
import { new_leg, with_leg, without_leg } from "./strategy_edits";

type LegRowProps = {
  leg: LegSpec;
  only_leg: boolean;
  change: (leg: LegSpec) => void;
  choose_strike_mode: (mode: StrikeSelector["mode"]) => void;
  remove: () => void;
};

function LegRow({ leg, only_leg, change, choose_strike_mode, remove }: LegRowProps) {
  return (
    <tr>
      <td>
        <SelectInput
          value={leg.option_type}
          choices={OPTION_TYPES}
          on_change={(option_type) => change({ ...leg, option_type })}
        />
      </td>
      <td>
        <SelectInput value={leg.side} choices={SIDES} on_change={(side) => change({ ...leg, side })} />
      </td>
      <td>
        <NumberInput
          value={leg.quantity}
          whole
          minimum={1}
          on_change={(quantity) => change({ ...leg, quantity })}
        />
      </td>
      <td>
        <SelectInput value={leg.strike.mode} choices={STRIKE_MODES} on_change={choose_strike_mode} />
      </td>
      <td>
        <NumberInput
          value={leg.strike.value}
          on_change={(value) => change({ ...leg, strike: { ...leg.strike, value } })}
        />
      </td>
      <td>
        <OptionalNumberInput
          value={leg.dte_override}
          whole
          minimum={0}
          placeholder="entry DTE"
          on_change={(dte_override) => change({ ...leg, dte_override })}
        />
      </td>
      <td>
        <Button
          class="toggle"
          disabled={only_leg}
          title={only_leg ? "a strategy needs at least one leg" : "remove this leg"}
          onClick={remove}
        >
          Remove
        </Button>
      </td>
    </tr>
  );
}

type LegsBlockProps = EditProps & {
  choose_strike_mode: (index: number, mode: StrikeSelector["mode"]) => void;
};

export function LegsBlock({ strategy, change, choose_strike_mode }: LegsBlockProps) {
  const rows = use_removal_focus<HTMLTableSectionElement>();
  const aside = (
    <Toolbar>
      <button
        type="button"
        class="toggle"
        onClick={() => change({ ...strategy, legs: [...strategy.legs, new_leg()] })}
      >
        Add leg
      </button>
    </Toolbar>
  );
  return (
    <Block title="Legs" aside={aside}>
      <table class="legs">
        <thead>
          <tr>
            <th>Type</th>
            <th>Side</th>
            <th>Qty</th>
            <th>Strike by</th>
            <th>Value</th>
            <th>DTE</th>
            <th />
          </tr>
        </thead>
        <tbody ref={rows.list}>
          {strategy.legs.map((leg, index) => (
            <LegRow
              key={index}
              leg={leg}
              only_leg={strategy.legs.length === 1}
              change={(edited) => change(with_leg(strategy, index, edited))}
              choose_strike_mode={(mode) => choose_strike_mode(index, mode)}
              remove={() => {
                rows.removing(index);
                change(without_leg(strategy, index));
              }}
            />
          ))}
        </tbody>
      </table>
      <Note>A leg with its own DTE makes the position a calendar or diagonal.</Note>
    </Block>
  );
}
