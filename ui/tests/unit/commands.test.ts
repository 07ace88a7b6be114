import assert from "node:assert/strict";
import { afterEach, test } from "node:test";
import type { Bridge } from "../../src/bridge";
import * as commands from "../../src/commands";
import type { BacktestResult, ChainRequest, StrategySpec, SweepResult, SweepSpec } from "../../src/records";

type Sent = { command: string; args: unknown };

// A bridge that records what is sent, with channels in their JSON form, and answers the command name.
function recording_bridge() {
  const sent: Sent[] = [];
  const handlers: ((message: unknown) => void)[] = [];
  const bridge: Bridge = {
    invoke(command, args) {
      sent.push({ command, args: JSON.parse(JSON.stringify(args)) });
      return Promise.resolve(command);
    },
    channel(handler) {
      const id = handlers.push(handler);
      return { toJSON: () => ({ __channel: id }) };
    },
  };
  return { bridge, sent, handlers };
}

afterEach(() => {
  globalThis.__kestrune = undefined;
});

const spec = { name: "s" } as StrategySpec;
const sweep = { axes: [] } as unknown as SweepSpec;
const result = { trades: [] } as unknown as BacktestResult;
const grid = { runs: [] } as unknown as SweepResult;
const request = { option_root: "SPXW" } as ChainRequest;

test("every wrapper sends its command with exactly its argument keys", async () => {
  const { bridge, sent } = recording_bridge();
  globalThis.__kestrune = bridge;
  const table: [() => Promise<unknown>, string, unknown][] = [
    [commands.engine_version, "engine_version", {}],
    [commands.default_strategy, "default_strategy", {}],
    [commands.loaded_chain, "loaded_chain", {}],
    [commands.saved_strategies, "saved_strategies", {}],
    [() => commands.save_strategy(spec), "save_strategy", { spec }],
    [() => commands.delete_strategy("iron"), "delete_strategy", { name: "iron" }],
    [() => commands.run_synthetic_backtest(spec), "run_synthetic_backtest", { req: { spec } }],
    [() => commands.run_loaded_backtest(spec), "run_loaded_backtest", { spec }],
    [commands.default_sweep, "default_sweep", {}],
    [() => commands.run_synthetic_sweep(sweep), "run_synthetic_sweep", { req: { sweep } }],
    [() => commands.run_loaded_sweep(sweep), "run_loaded_sweep", { sweep }],
    [() => commands.export_backtest_csv("stats", result), "export_backtest_csv", { kind: "stats", result }],
    [() => commands.export_sweep_csv(grid), "export_sweep_csv", { result: grid }],
    [commands.detect_terminal, "detect_terminal", {}],
    [commands.cancel_load, "cancel_load", {}],
    [commands.data_settings, "data_settings", {}],
    [() => commands.save_databento_key(" db-key "), "save_databento_key", { key: " db-key " }],
    [commands.clear_databento_key, "clear_databento_key", {}],
    [commands.cache_usage, "cache_usage", {}],
    [
      () => commands.clear_cached_series({ option_root: "SPXW", interval_minutes: 5 }),
      "clear_cached_series",
      { key: { option_root: "SPXW", interval_minutes: 5 } },
    ],
    [
      () => commands.price_option({ option_type: "call", spot: 1, strike: 1, years_to_expiry: 1, sigma: 1, rate: 0, dividend_yield: 0 }),
      "price_option",
      { req: { option_type: "call", spot: 1, strike: 1, years_to_expiry: 1, sigma: 1, rate: 0, dividend_yield: 0 } },
    ],
    [commands.app_version, "app_version", {}],
    [commands.update_check, "update_check", {}],
    [commands.app_restart, "app_restart", {}],
  ];
  for (const [call, command, args] of table) {
    assert.equal(await call(), command);
    assert.deepEqual(sent.at(-1), { command, args }, command);
  }
});

test("load_chain takes a fresh channel per call, its handler in place first", async () => {
  const { bridge, sent, handlers } = recording_bridge();
  globalThis.__kestrune = bridge;
  const seen: unknown[] = [];
  await commands.load_chain({ vendor: "cache" }, request, (progress) => seen.push(progress));
  await commands.load_chain({ vendor: "theta", version: "v3" }, request);
  assert.deepEqual(sent, [
    { command: "load_chain", args: { source: { vendor: "cache" }, request, onProgress: { __channel: 1 } } },
    {
      command: "load_chain",
      args: { source: { vendor: "theta", version: "v3" }, request, onProgress: { __channel: 2 } },
    },
  ]);
  handlers[0]({ days_done: 1, days_total: 2, date: 20000 });
  handlers[1]({ days_done: 1, days_total: 2, date: 20000 });
  assert.deepEqual(seen, [{ days_done: 1, days_total: 2, date: 20000 }]);
});

test("update_install hands every download event to its handler", async () => {
  const { bridge, sent, handlers } = recording_bridge();
  globalThis.__kestrune = bridge;
  const events: unknown[] = [];
  await commands.update_install((event) => events.push(event));
  assert.deepEqual(sent, [{ command: "update_install", args: { onEvent: { __channel: 1 } } }]);
  handlers[0]({ event: "Finished" });
  assert.deepEqual(events, [{ event: "Finished" }]);
});

test("without a bridge a wrapper rejects instead of throwing", async () => {
  await assert.rejects(commands.engine_version(), /no bridge/);
  await assert.rejects(commands.load_chain({ vendor: "cache" }, request), /no bridge/);
});
