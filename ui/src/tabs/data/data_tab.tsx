import type { RefObject } from "preact";
import { useEffect, useRef, useState } from "preact/hooks";
import { Block, ErrorLine, Note, Strip, Toolbar } from "../../blocks/blocks";
import { Button, SteadyCaption } from "../../blocks/button";
import { cache_usage, cancel_load, data_settings, detect_terminal, load_chain } from "../../commands";
import { describe_error } from "../../describe_error";
import type { DataSettingsView, LoadedChainSummary, SeriesSummary } from "../../records";
import type { TabProps } from "../../shell_state";
import { chain_facts } from "../../texts";
import { cache_aside } from "./cache_cells";
import { CacheTable } from "./cache_table";
import { chain_description, chain_title } from "./chain_detail";
import { progress_feed, publish, type ProgressFeed } from "./progress_feed";
import { ProgressLine } from "./progress_line";
import { SourceBlock } from "./source_block";
import { terminal_gone } from "./source_status";
import { WindowFields } from "./window_fields";
import {
  can_load,
  chain_request_from_form,
  dates_picked,
  default_window_form,
  load_source,
  type SourceChoice,
  type TerminalVersion,
} from "./window_form";

export function DataTab({ shell }: TabProps) {
  const [choice, set_choice] = useState<SourceChoice>("theta");
  const [version, set_version] = useState<TerminalVersion | null>(null);
  const [probing, set_probing] = useState(true);
  const [settings, set_settings] = useState<DataSettingsView | null>(null);
  const [loading, set_loading] = useState(false);
  const [stopping, set_stopping] = useState(false);
  // The running load's progress messages; none while no load runs.
  const [feed, set_feed] = useState<ProgressFeed | null>(null);
  const [error, set_error] = useState<string | null>(null);
  const [cache_list, set_cache_list] = useState<SeriesSummary[]>([]);
  // The default window is fixed when the page starts.
  const [form, set_form] = useState(() => default_window_form(Date.now()));
  const buttons: LoadButtons = { cancel: useRef(null), load: useRef(null) };

  const fail = (failure: unknown) => set_error(describe_error(failure));
  const refresh_cache = () => cache_usage().then(set_cache_list, fail);

  // A failed probe keeps the version found before.
  const probe = () => {
    set_probing(true);
    set_error(null);
    detect_terminal()
      .then(set_version, fail)
      .finally(() => set_probing(false));
  };

  useEffect(() => {
    probe();
    refresh_cache();
    data_settings().then(set_settings, fail);
  }, []);

  // The request and the source are fixed here: edits during the load do not reach it.
  const load = () => {
    const request = chain_request_from_form(form);
    const source = load_source(choice, version);
    if (loading || request === null || source === null) return;
    const load_feed = progress_feed();
    set_loading(true);
    set_stopping(false);
    set_feed(load_feed);
    set_error(null);
    load_chain(source, request, (progress) => publish(load_feed, progress))
      .then(shell.set_chain, (failure) => {
        // The status row must not go on saying a Terminal answers. The probe clears the error
        // line, so the load's own sentence is set after it.
        if (terminal_gone(failure)) probe();
        fail(failure);
      })
      .finally(() => {
        // Cancel goes with the load: a focus on it moves to Load chain, not to the page body.
        if (buttons.cancel.current === document.activeElement) buttons.load.current?.focus();
        set_loading(false);
        set_stopping(false);
        set_feed(null);
        refresh_cache();
      });
  };

  const cancel = () => {
    set_stopping(true);
    cancel_load().catch(fail);
  };

  const actions = (
    <LoadActions
      loading={loading}
      stopping={stopping}
      can_load={can_load({ loading, choice, version, form })}
      load={load}
      cancel={cancel}
      buttons={buttons}
    />
  );
  const aside = cache_aside(cache_list);

  return (
    <div class="panel wide">
      <Strip title="Data" facts={chain_facts(shell.chain)} action={actions}>
        {loading && feed && <ProgressLine feed={feed} />}
      </Strip>
      <SourceBlock
        choice={choice}
        choose={set_choice}
        probing={probing}
        version={version}
        probe={probe}
        settings={settings}
        set_settings={set_settings}
      />
      <Block title="Window">
        <WindowFields form={form} change={set_form} />
        {!dates_picked(form) && <Note>Pick both dates to load a window.</Note>}
        <ErrorLine text={error} />
        {shell.chain && <ChainDetail chain={shell.chain} />}
      </Block>
      <Block title="Cached history" aside={aside && <span class="muted">{aside}</span>}>
        <CacheTable list={cache_list} set_list={set_cache_list} />
      </Block>
    </div>
  );
}

type LoadActionsProps = {
  loading: boolean;
  stopping: boolean;
  can_load: boolean;
  load: () => void;
  cancel: () => void;
  buttons: LoadButtons;
};

type LoadButtons = { cancel: RefObject<HTMLButtonElement | null>; load: RefObject<HTMLButtonElement | null> };

// Cancel exists only while a load runs, but its room is kept when it does not, so the strip does
// not reflow as a load starts and ends.
function LoadActions({ loading, stopping, can_load, load, cancel, buttons }: LoadActionsProps) {
  const cancel_caption = <SteadyCaption idle="Cancel" busy="Stopping…" acting={stopping} />;
  return (
    <Toolbar>
      {loading ? (
        <Button class="toggle" key="cancel" ref={buttons.cancel} disabled={stopping} onClick={cancel}>
          {cancel_caption}
        </Button>
      ) : (
        <span class="toggle-room" key="cancel-room" aria-hidden="true">
          {cancel_caption}
        </span>
      )}
      <Button class="run" key="load" ref={buttons.load} disabled={!can_load} onClick={load}>
        <SteadyCaption idle="Load chain" busy="Loading…" acting={loading} />
      </Button>
    </Toolbar>
  );
}

function ChainDetail({ chain }: { chain: LoadedChainSummary }) {
  return (
    <div class="detail">
      <strong>{chain_title(chain)}</strong>
      <span class="muted">{chain_description(chain)}</span>
    </div>
  );
}
