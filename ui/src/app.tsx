import { useEffect, useMemo, useReducer, type Dispatch } from "preact/hooks";
import { ErrorLine } from "./blocks/blocks";
import { default_strategy, engine_version, loaded_chain } from "./commands";
import { describe_error } from "./describe_error";
import { PreviewNote } from "./frame/preview_note";
import { use_tab_scroll } from "./frame/tab_scroll";
import { TopBar } from "./frame/top_bar";
import { initial_shell_state, shell_reducer, TAB_NAMES, type Shell, type ShellAction } from "./shell_state";
import { TABS } from "./tabs/tabs";

// The shell's own opening calls, in no order; the last failure to arrive is the one shown.
function open_shell(dispatch: Dispatch<ShellAction>) {
  const fail = (failure: unknown) => dispatch({ kind: "shell_error", text: describe_error(failure) });
  engine_version().then((version) => dispatch({ kind: "engine_version", version }), fail);
  default_strategy().then((strategy) => dispatch({ kind: "strategy", strategy }), fail);
  loaded_chain().then((chain) => chain !== null && dispatch({ kind: "chain", chain }), fail);
}

export function App({ connected }: { connected: boolean }) {
  const [state, dispatch] = useReducer(shell_reducer, initial_shell_state);
  const scroll = use_tab_scroll(state.tab);

  useEffect(() => {
    if (connected) open_shell(dispatch);
  }, []);

  const shell: Shell = useMemo(
    () => ({
      strategy: state.strategy,
      set_strategy: (strategy) => dispatch({ kind: "strategy", strategy }),
      chain: state.chain,
      set_chain: (chain) => dispatch({ kind: "chain", chain }),
      engine_version: state.engine_version,
    }),
    [state.strategy, state.chain, state.engine_version],
  );

  return (
    <div class="shell">
      <TopBar
        active={state.tab}
        on_select={(tab) => {
          scroll.leave();
          dispatch({ kind: "tab", tab });
        }}
      />
      <main class="content" ref={scroll.area}>
        {!connected && <PreviewNote />}
        <ErrorLine text={state.shell_error} />
        {connected &&
          TAB_NAMES.map((name) => {
            const Tab = TABS[name];
            return (
              <section class="section" key={name} hidden={name !== state.tab} aria-label={name}>
                <Tab shell={shell} />
              </section>
            );
          })}
      </main>
    </div>
  );
}
