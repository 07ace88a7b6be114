// The stateful building blocks mounted alone, each under a parent that echoes its value back, and
// export actions whose answers the test decides (window.__settle_export).
import { render } from "preact";
import { useState } from "preact/hooks";
import { Button } from "../../../src/blocks/button";
import { Exports } from "../../../src/blocks/exports";
import { NumberInput, OptionalNumberInput } from "../../../src/inputs/number_input";
import { OptionalTextInput } from "../../../src/inputs/optional_text_input";

declare global {
  var __settle_export: ((outcome: { ok: boolean; val: unknown }) => void) | undefined;
}

function waiting_export(): Promise<string | null> {
  return new Promise((resolve, reject) => {
    globalThis.__settle_export = ({ ok, val }) => (ok ? resolve(val as string | null) : reject(val));
  });
}

function Harness() {
  const [capital, set_capital] = useState(100000);
  const [quantity, set_quantity] = useState(1);
  const [target, set_target] = useState<number | null>(50);
  const [time, set_time] = useState<string | null>("15:45");
  return (
    <div class="form">
      <label id="capital">
        <NumberInput value={capital} on_change={set_capital} minimum={0} />
        <output>{capital}</output>
        <button type="button" onClick={() => set_capital(5)}>
          outside
        </button>
      </label>
      <label id="quantity">
        <NumberInput value={quantity} on_change={set_quantity} whole minimum={1} />
        <output>{quantity}</output>
      </label>
      <label id="target">
        <OptionalNumberInput value={target} on_change={set_target} />
        <output>{String(target)}</output>
      </label>
      <label id="time">
        <OptionalTextInput value={time} on_change={set_time} />
        <output>{JSON.stringify(time)}</output>
      </label>
      <div class="toolbar" id="buttons">
        <Button class="run" disabled onClick={() => {}}>
          Run
        </Button>
        <Button class="toggle" disabled onClick={() => {}}>
          Delete
        </Button>
        <button type="button" class="toggle">
          New
        </button>
      </div>
      <Exports
        items={[
          { label: "Export trades", run: waiting_export },
          { label: "Export stats", run: waiting_export },
        ]}
      />
    </div>
  );
}

render(<Harness />, document.getElementById("root")!);
