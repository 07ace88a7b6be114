import { Block, Field, Note } from "../../blocks/blocks";
import { OptionalNumberInput } from "../../inputs/number_input";
import { OptionalTextInput } from "../../inputs/optional_text_input";
import type { ExitSpec } from "../../records";
import type { EditProps } from "./strategy_edit";

// A blank rule is set to null, never deleted: the core writes every rule, off ones as null.
export function ExitBlock({ strategy, change }: EditProps) {
  const exit = strategy.exit;
  const edit = (edited: ExitSpec) => change({ ...strategy, exit: edited });
  return (
    <Block title="Exit">
      <div class="form">
        <Field caption="Profit target %">
          <OptionalNumberInput
            value={exit.profit_target_pct}
            on_change={(profit_target_pct) => edit({ ...exit, profit_target_pct })}
          />
        </Field>
        <Field caption="Stop loss %">
          <OptionalNumberInput
            value={exit.stop_loss_pct}
            on_change={(stop_loss_pct) => edit({ ...exit, stop_loss_pct })}
          />
        </Field>
        <Field caption="Time ET">
          <OptionalTextInput value={exit.time_et} on_change={(time_et) => edit({ ...exit, time_et })} />
        </Field>
        <Field caption="At DTE">
          <OptionalNumberInput
            value={exit.at_dte}
            whole
            minimum={0}
            on_change={(at_dte) => edit({ ...exit, at_dte })}
          />
        </Field>
        <Field caption="Max days held">
          <OptionalNumberInput
            value={exit.max_days_in_trade}
            whole
            minimum={1}
            on_change={(max_days_in_trade) => edit({ ...exit, max_days_in_trade })}
          />
        </Field>
      </div>
      <Note>
        Percentages are of the credit taken in or the debit paid out. A blank rule is off, and a position with
        every rule off runs to expiry.
      </Note>
    </Block>
  );
}
