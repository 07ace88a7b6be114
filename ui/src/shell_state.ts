// The state the page shell keeps and hands to the tabs. Everything else belongs to the tab that
// shows it.
import type { LoadedChainSummary, StrategySpec } from "./records";

export const TAB_NAMES = ["Strategies", "Backtests", "Sweeps", "Data", "Settings"] as const;
export type TabName = (typeof TAB_NAMES)[number];

export type ShellState = {
  tab: TabName;
  strategy: StrategySpec | null;
  chain: LoadedChainSummary | null;
  engine_version: string | null;
  shell_error: string | null;
};

export const initial_shell_state: ShellState = {
  tab: "Strategies",
  strategy: null,
  chain: null,
  engine_version: null,
  shell_error: null,
};

export type ShellAction =
  | { kind: "tab"; tab: TabName }
  | { kind: "strategy"; strategy: StrategySpec }
  | { kind: "chain"; chain: LoadedChainSummary }
  | { kind: "engine_version"; version: string }
  | { kind: "shell_error"; text: string };

// The placeholder underlying "SYNTH" names the loaded chain's underlying once a chain is there.
// The spread keeps the member order, so the copy still compares equal to a saved entry's JSON.
export function with_chain_underlying(
  strategy: StrategySpec | null,
  chain: LoadedChainSummary | null,
): StrategySpec | null {
  if (strategy === null || chain === null || strategy.underlying !== "SYNTH") return strategy;
  return { ...strategy, underlying: chain.underlying };
}

function apply(state: ShellState, action: ShellAction): ShellState {
  switch (action.kind) {
    case "tab":
      return { ...state, tab: action.tab };
    case "strategy":
      return { ...state, strategy: action.strategy };
    case "chain":
      return { ...state, chain: action.chain };
    case "engine_version":
      return { ...state, engine_version: action.version };
    case "shell_error":
      return { ...state, shell_error: action.text };
  }
}

export function shell_reducer(state: ShellState, action: ShellAction): ShellState {
  const next = apply(state, action);
  const strategy = with_chain_underlying(next.strategy, next.chain);
  return strategy === next.strategy ? next : { ...next, strategy };
}

// What every tab receives from the shell.
export type Shell = {
  strategy: StrategySpec | null;
  set_strategy: (strategy: StrategySpec) => void;
  chain: LoadedChainSummary | null;
  set_chain: (chain: LoadedChainSummary) => void;
  engine_version: string | null;
};

export type TabProps = { shell: Shell };
