import { Strip } from "../../blocks/blocks";
import { chain_facts } from "../../texts";
import type { TabProps } from "../../shell_state";

// The frame of the data tab; the source, the chain window, the load and the cache come in here.
export function DataTab({ shell }: TabProps) {
  return (
    <div class="panel wide">
      <Strip title="Data" facts={chain_facts(shell.chain)} />
    </div>
  );
}
