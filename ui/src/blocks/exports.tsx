import { useState } from "preact/hooks";
import { describe_error } from "../describe_error";
import { Button } from "./button";

// One export: its button caption and the call that answers the saved path, or null when the save
// dialog was cancelled.
export type ExportAction = { label: string; run: () => Promise<string | null> };

type Outcome = { path: string } | { error: string } | null;

// The `exports` row: one export at a time, its outcome shown after the buttons.
export function Exports({ items }: { items: ExportAction[] }) {
  const [running, set_running] = useState(false);
  const [outcome, set_outcome] = useState<Outcome>(null);
  const press = (item: ExportAction) => {
    set_outcome(null);
    set_running(true);
    item
      .run()
      .then(
        (path) => set_outcome(path === null ? null : { path }),
        (failure) => set_outcome({ error: describe_error(failure) }),
      )
      .finally(() => set_running(false));
  };
  return (
    <div class="exports">
      {items.map((item) => (
        <Button class="toggle" key={item.label} disabled={running} onClick={() => press(item)}>
          {item.label}
        </Button>
      ))}
      {outcome && "path" in outcome && <span class="muted path">Saved to {outcome.path}</span>}
      {outcome && "error" in outcome && <span class="error">{outcome.error}</span>}
    </div>
  );
}
