import { Strip } from "../../blocks/blocks";
import { chain_facts } from "../../texts";
import type { TabProps } from "../../shell_state";

// The frame of the back-test tab; the run, its figures, charts and exports come in here.
export function BacktestsTab({ shell }: TabProps) {
  return (
    <div class="panel wide">
      <Strip title={shell.strategy?.name ?? "No strategy"} facts={chain_facts(shell.chain)} />
    </div>
  );
}
