import { useEffect, useRef, useState } from "preact/hooks";
import { Strip } from "../../blocks/blocks";
import { Button } from "../../blocks/button";
import { default_strategy, delete_strategy, save_strategy, saved_strategies } from "../../commands";
import { describe_error } from "../../describe_error";
import type { StrategySpec, StrikeSelector } from "../../records";
import type { TabProps } from "../../shell_state";
import { AccountBlock } from "./account_block";
import { EntryBlock } from "./entry_block";
import { ExitBlock } from "./exit_block";
import { LegsBlock } from "./legs_block";
import { delete_question, discard_question, is_dirty, stored_name } from "./library";
import { LibraryBlock } from "./library_block";
import { with_leg } from "./strategy_edits";
import { strike_default } from "./strike_default";

// The tab's own state; the saved list is asked for once, when the page starts.
function use_library() {
  const [saved, set_saved] = useState<StrategySpec[]>([]);
  const [busy, set_busy] = useState(false);
  const [error, set_error] = useState<string | null>(null);
  useEffect(() => {
    saved_strategies().then(set_saved, (failure) => set_error(describe_error(failure)));
  }, []);
  return { saved, set_saved, busy, set_busy, error, set_error };
}

type EditorProps = {
  strategy: StrategySpec;
  set_strategy: (strategy: StrategySpec) => void;
  library: ReturnType<typeof use_library>;
};

function Editor({ strategy, set_strategy, library }: EditorProps) {
  const { saved, set_saved, busy, set_busy, error, set_error } = library;
  // A strike seed may arrive after further edits; it applies to the strategy as it is then.
  const latest = useRef(strategy);
  latest.current = strategy;

  const dirty = is_dirty(saved, strategy);
  const may_discard = () => !dirty || window.confirm(discard_question(strategy));
  const fail = (failure: unknown) => set_error(describe_error(failure));
  const replace_with_default = () => default_strategy().then(set_strategy, fail);

  const save = () => {
    set_busy(true);
    set_error(null);
    save_strategy(strategy)
      .then(set_saved, fail)
      .finally(() => set_busy(false));
  };

  const delete_entry = () => {
    if (!window.confirm(delete_question(strategy))) return;
    set_busy(true);
    set_error(null);
    delete_strategy(stored_name(strategy))
      .then((list) => {
        set_saved(list);
        return list.length > 0 ? set_strategy(list[0]) : replace_with_default();
      }, fail)
      .finally(() => set_busy(false));
  };

  const start_new = () => {
    if (!may_discard()) return;
    set_error(null);
    replace_with_default();
  };

  const choose = (name: string) => {
    const entry = saved.find((candidate) => candidate.name === name);
    if (entry === undefined || !may_discard()) return false;
    set_strategy(entry);
    return true;
  };

  const choose_strike_mode = (index: number, mode: StrikeSelector["mode"]) => {
    strike_default(mode).then((value) => {
      const current = latest.current;
      const leg = current.legs[index];
      if (leg !== undefined) set_strategy(with_leg(current, index, { ...leg, strike: { mode, value } }));
    });
  };

  const name = stored_name(strategy);
  const facts = [
    { label: "Library", value: `${saved.length} saved` },
    { label: "State", value: dirty ? "unsaved changes" : "saved" },
  ];
  const action = (
    <Button class="run" disabled={busy} onClick={save}>
      Save strategy
    </Button>
  );
  const edit = { strategy, change: set_strategy };
  return (
    <div class="panel wide">
      <Strip title={name === "" ? "Unnamed strategy" : name} facts={facts} action={action} />
      <LibraryBlock
        {...edit}
        saved={saved}
        busy={busy}
        error={error}
        on_choose={choose}
        on_new={start_new}
        on_delete={delete_entry}
      />
      <AccountBlock {...edit} />
      <LegsBlock {...edit} choose_strike_mode={choose_strike_mode} />
      <EntryBlock {...edit} />
      <ExitBlock {...edit} />
    </div>
  );
}

// The strategy editor and the library of saved strategies. Every edit replaces the shell's working
// strategy at once, so the other tabs run exactly what the editor shows.
export function StrategiesTab({ shell }: TabProps) {
  const library = use_library();
  if (shell.strategy === null) return <p class="muted">Loading strategy…</p>;
  return <Editor strategy={shell.strategy} set_strategy={shell.set_strategy} library={library} />;
}
