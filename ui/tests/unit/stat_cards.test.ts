import assert from "node:assert/strict";
import { test } from "node:test";
import type { BacktestStats } from "../../src/records";
import { stat_cards } from "../../src/tabs/backtests/stat_cards";
import { STATS } from "./fixtures";

const shown = (stats: BacktestStats) =>
  stat_cards(stats).map(({ caption, value, sub, tone }) => [caption, value, sub, tone]);

test("the eight cards of a run with wins and losses", () => {
  assert.deepEqual(shown(STATS), [
    ["Total P&L", "$1,234.50", "1.23%", "pos"],
    ["CAGR", "12.35%", "", null],
    ["Max drawdown", "-$850.25", "-0.84%", "neg"],
    ["Win rate", "70.0%", "7 of 10", null],
    ["Profit factor", "2.43", "", null],
    ["Avg win", "$300.00", "", "pos"],
    ["Avg loss", "-$288.50", "", "neg"],
    ["Peak margin", "$9,600.00", "9.6% of account", null],
  ]);
});

test("a run without trades", () => {
  const none: BacktestStats = {
    ...STATS,
    trades: 0,
    wins: 0,
    losses: 0,
    win_rate: 0,
    total_pnl: 0,
    final_equity: 100_000,
    avg_win: 0,
    avg_loss: 0,
    profit_factor: null,
    max_drawdown: 0,
    max_drawdown_pct: 0,
    cagr: 0,
    max_margin_used: 0,
    max_margin_pct: 0,
  };
  assert.deepEqual(shown(none), [
    ["Total P&L", "$0.00", "0.00%", "pos"],
    ["CAGR", "0.00%", "", null],
    ["Max drawdown", "$0.00", "0.00%", null],
    ["Win rate", "0.0%", "0 of 0", null],
    ["Profit factor", "—", "", null],
    ["Avg win", "—", "", null],
    ["Avg loss", "—", "", null],
    ["Peak margin", "$0.00", "0.0% of account", null],
  ]);
});

test("edge figures", () => {
  const card = (stats: Partial<BacktestStats>, caption: string) =>
    shown({ ...STATS, ...stats }).find((row) => row[0] === caption);
  const table: [string, Partial<BacktestStats>, string, (string | null)[]][] = [
    ["only wins", { losses: 0, profit_factor: null }, "Profit factor", ["—", "no losses", null]],
    ["only wins", { losses: 0, avg_loss: 0 }, "Avg loss", ["—", "", null]],
    [
      "a loss overall",
      { total_pnl: -5000, final_equity: 95_000 },
      "Total P&L",
      ["-$5,000.00", "-5.00%", "neg"],
    ],
    // The starting capital is final equity less the P&L: nothing to measure against at 0.
    ["no capital", { total_pnl: 50, final_equity: 50 }, "Total P&L", ["$50.00", "", "pos"]],
    [
      "a drawdown without a percentage",
      { max_drawdown: 10, max_drawdown_pct: 0 },
      "Max drawdown",
      ["-$10.00", "0.00%", "neg"],
    ],
    ["a growth rate the core wrote as null", { cagr: null as unknown as number }, "CAGR", ["—", "", null]],
  ];
  for (const [name, stats, caption, expected] of table) {
    assert.deepEqual(card(stats, caption)?.slice(1), expected, name);
  }
});
