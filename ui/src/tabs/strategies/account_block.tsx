import { Block, Field, Note } from "../../blocks/blocks";
import { NumberInput } from "../../inputs/number_input";
import { SelectInput } from "../../inputs/select_input";
import { MARGIN_MODELS } from "./strategy_choices";
import type { EditProps } from "./strategy_edit";

export function AccountBlock({ strategy, change }: EditProps) {
  const config = strategy.config;
  return (
    <Block title="Account">
      <div class="form">
        <Field caption="Starting capital">
          <NumberInput
            value={config.starting_capital}
            minimum={0}
            on_change={(starting_capital) => change({ ...strategy, config: { ...config, starting_capital } })}
          />
        </Field>
        <Field caption="Commission per contract">
          <NumberInput
            value={config.commission_per_contract}
            minimum={0}
            on_change={(commission_per_contract) =>
              change({ ...strategy, config: { ...config, commission_per_contract } })
            }
          />
        </Field>
        <Field caption="Margin model">
          <SelectInput
            value={config.margin_model}
            choices={MARGIN_MODELS}
            on_change={(margin_model) => change({ ...strategy, config: { ...config, margin_model } })}
          />
        </Field>
      </div>
      <Note>
        Commission is charged per contract on both sides. Index is the Reg T rule a broad-based index carries,
        equity the wider one a single name carries, and cash full collateral. CAGR, drawdown and margin
        percentages are all measured against the starting capital, and the account is saved with the strategy.
      </Note>
    </Block>
  );
}
