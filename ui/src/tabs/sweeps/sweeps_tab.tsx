import { Strip } from "../../blocks/blocks";
import { chain_facts } from "../../texts";
import type { TabProps } from "../../shell_state";

// The frame of the sweep tab; the axes, the run and the grid come in here.
export function SweepsTab({ shell }: TabProps) {
  return (
    <div class="panel wide">
      <Strip title={shell.strategy?.name ?? "No strategy"} facts={chain_facts(shell.chain)} />
    </div>
  );
}
