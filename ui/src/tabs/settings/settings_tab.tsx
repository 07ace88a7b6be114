import { useEffect, useState } from "preact/hooks";
import { Block, ErrorLine, Note, Strip } from "../../blocks/blocks";
import { price_option } from "../../commands";
import { describe_error } from "../../describe_error";
import { AWAITED } from "../../formats";
import type { PriceAnswer, PriceRequest } from "../../records";
import type { TabProps } from "../../shell_state";
import { UpdatesBlock } from "./updates_block";

// A textbook at-the-money call: the engine checking itself in plain sight.
export const REFERENCE_CONTRACT: PriceRequest = {
  option_type: "call",
  spot: 100,
  strike: 100,
  years_to_expiry: 1,
  sigma: 0.2,
  rate: 0.05,
  dividend_yield: 0,
};

export function SettingsTab({ shell }: TabProps) {
  const [reference, set_reference] = useState<PriceAnswer | null>(null);
  const [error, set_error] = useState<string | null>(null);

  useEffect(() => {
    price_option(REFERENCE_CONTRACT).then(set_reference, (failure) => set_error(describe_error(failure)));
  }, []);

  return (
    <div class="panel">
      <Strip title="Settings" facts={[{ label: "Engine", value: shell.engine_version ?? AWAITED }]} />
      <ErrorLine text={error} />
      <Block title="Updates">
        <UpdatesBlock />
      </Block>
      {reference && <ReferencePrice reference={reference} />}
    </div>
  );
}

function ReferencePrice({ reference }: { reference: PriceAnswer }) {
  const rows: [string, number][] = [
    ["ATM call, S=K=100, T=1y, sigma=0.20, r=5%", reference.price],
    ["delta", reference.greeks.delta],
    ["theta per day", reference.greeks.theta / 365],
  ];
  return (
    <Block title="Options engine">
      <table>
        <thead>
          <tr>
            <th>Reference contract</th>
            <th class="num">Value</th>
          </tr>
        </thead>
        <tbody>
          {rows.map(([label, value]) => (
            <tr key={label}>
              <td>{label}</td>
              <td class="num">{value.toFixed(4)}</td>
            </tr>
          ))}
        </tbody>
      </table>
      <Note>
        Greeks and implied volatility are computed here, since neither data vendor ships them. This row
        is the engine checking itself against a textbook contract.
      </Note>
    </Block>
  );
}
