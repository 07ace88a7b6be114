import { Strip } from "../../blocks/blocks";
import type { TabProps } from "../../shell_state";

// The frame of the strategy editor; the editor and the library come in here.
export function StrategiesTab({ shell }: TabProps) {
  if (shell.strategy === null) return <p class="muted">Loading strategy…</p>;
  const name = shell.strategy.name.trim();
  return (
    <div class="panel wide">
      <Strip title={name === "" ? "Unnamed strategy" : name} />
    </div>
  );
}
