import assert from "node:assert/strict";
import { test } from "node:test";
import type { LoadedChainSummary, StrategySpec } from "../../src/records";
import { initial_shell_state, shell_reducer, with_chain_underlying } from "../../src/shell_state";

// The core's default strategy, as default_strategy answers it.
const DEFAULT: StrategySpec = JSON.parse(
  '{"name":"0DTE iron condor","underlying":"SYNTH","legs":[{"option_type":"put","side":"short","quantity":1,"strike":{"mode":"delta","value":0.16},"dte_override":null}],"entry":{"dte":0,"time_et":"09:35","frequency":{"mode":"daily"},"max_concurrent":1},"exit":{"profit_target_pct":50.0,"stop_loss_pct":200.0,"time_et":"15:45","at_dte":null,"max_days_in_trade":null},"sizing":{"mode":"contracts","value":1},"config":{"starting_capital":100000.0,"commission_per_contract":0.65,"slippage":0.5,"contract_multiplier":100.0,"margin_model":"index","settlement":"pm"}}',
);

const CHAIN: LoadedChainSummary = {
  option_root: "SPXW",
  underlying: "SPX",
  bars: 390,
  quotes: 1000,
  expiries: 3,
  first: { date: 20000, minute_et: 570 },
  last: { date: 20004, minute_et: 960 },
  spot: 4700,
  source: { pulled_from: null, days_cached: 5, days_pulled: 0 },
};

test("the SYNTH rule", () => {
  const table: [string, string | null, string][] = [
    ["SYNTH", "SPX", "SPX"],
    ["synth", "SPX", "synth"],
    ["QQQ", "SPX", "QQQ"],
    ["SYNTH", null, "SYNTH"],
    [" SYNTH", "SPX", " SYNTH"],
  ];
  for (const [underlying, chain_underlying, expected] of table) {
    const chain = chain_underlying === null ? null : { ...CHAIN, underlying: chain_underlying };
    const result = with_chain_underlying({ ...DEFAULT, underlying }, chain);
    assert.equal(result?.underlying, expected, `${underlying} with ${chain_underlying}`);
  }
});

test("the SYNTH rule keeps the member order", () => {
  const result = with_chain_underlying(DEFAULT, CHAIN)!;
  assert.deepEqual(Object.keys(result), Object.keys(DEFAULT));
  assert.equal(JSON.stringify(result), JSON.stringify(DEFAULT).replace('"SYNTH"', '"SPX"'));
});

test("the rule applies whichever of chain and strategy arrives last", () => {
  const chain_first = [
    { kind: "chain", chain: CHAIN },
    { kind: "strategy", strategy: DEFAULT },
  ] as const;
  const strategy_first = [chain_first[1], chain_first[0]] as const;
  for (const order of [chain_first, strategy_first]) {
    const state = order.reduce(shell_reducer, initial_shell_state);
    assert.equal(state.strategy?.underlying, "SPX");
  }
});

test("an unchanged strategy keeps its identity", () => {
  const strategy = { ...DEFAULT, underlying: "SPX" };
  const state = shell_reducer({ ...initial_shell_state, chain: CHAIN }, { kind: "strategy", strategy });
  assert.equal(state.strategy, strategy);
});

test("the last shell error to arrive is the one kept", () => {
  const state = [
    { kind: "shell_error", text: "first" },
    { kind: "shell_error", text: "second" },
  ].reduce(shell_reducer as never, initial_shell_state) as typeof initial_shell_state;
  assert.equal(state.shell_error, "second");
});
