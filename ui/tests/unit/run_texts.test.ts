import assert from "node:assert/strict";
import { test } from "node:test";
import type { BacktestStats, SweepResult } from "../../src/records";
import { run_cells, run_summary, run_title } from "../../src/tabs/sweeps/run_texts";

const STATS: BacktestStats = {
  trades: 12,
  wins: 7,
  losses: 5,
  win_rate: 58.333333333333336,
  total_pnl: 1234.5,
  final_equity: 101234.5,
  avg_win: 400,
  avg_loss: -313.1,
  profit_factor: 1.7883,
  max_drawdown: 2100,
  max_drawdown_pct: 2.06,
  cagr: 3.449,
  max_margin_used: 4000.4,
  max_margin_pct: 4,
  skipped_entries: 0,
};

const RESULT: SweepResult = {
  axis_labels: ["profit target %", "stop loss %"],
  axis_values: [
    ["25", "off"],
    ["100", "150"],
  ],
  runs: [
    { indices: [0, 0], stats: STATS },
    { indices: [1, 1], stats: { ...STATS, total_pnl: -20, profit_factor: null } },
  ],
};

// A figure that is not finite arrives as null.
const unknown = null as unknown as number;

test("run_cells: the figures of one row", () => {
  const table: [Partial<BacktestStats>, string[], "pos" | "neg" | undefined][] = [
    [{}, ["12", "58%", "$1,235", "3.4%", "2.1%", "$4,000", "1.79"], "pos"],
    [{ total_pnl: -20, profit_factor: null }, ["12", "58%", "-$20", "3.4%", "2.1%", "$4,000", "—"], "neg"],
    [{ total_pnl: 0, cagr: -0.04 }, ["12", "58%", "$0", "0.0%", "2.1%", "$4,000", "1.79"], "pos"],
    [
      { total_pnl: unknown, cagr: unknown, win_rate: unknown, max_drawdown_pct: unknown, max_margin_used: unknown },
      ["12", "—", "—", "—", "—", "—", "1.79"],
      undefined,
    ],
  ];
  for (const [changes, texts, tone] of table) {
    const cells = run_cells({ indices: [], stats: { ...STATS, ...changes } });
    assert.deepEqual(cells.map((cell) => cell.text), texts, JSON.stringify(changes));
    assert.equal(cells[2].tone, tone);
    assert.ok(cells.every((cell, column) => column === 2 || cell.tone === undefined));
  }
});

test("the detail box of a run", () => {
  assert.equal(run_title(RESULT, RESULT.runs[0]), "profit target % 25 · stop loss % 100");
  assert.equal(run_title(RESULT, RESULT.runs[1]), "profit target % off · stop loss % 150");
  assert.equal(run_summary(RESULT.runs[0]), "12 trades · 58% wins · $1,235 P&L · 3.4% CAGR · 2.1% max DD · 1.79 PF");
  assert.equal(run_summary(RESULT.runs[1]), "12 trades · 58% wins · -$20 P&L · 3.4% CAGR · 2.1% max DD · no losses");
  const base = { axis_labels: [], axis_values: [], runs: [{ indices: [], stats: STATS }] };
  assert.equal(run_title(base, base.runs[0]), "base strategy");
  assert.equal(
    run_summary({ indices: [], stats: { ...STATS, win_rate: unknown, cagr: unknown } }),
    "12 trades · — wins · $1,235 P&L · — CAGR · 2.1% max DD · 1.79 PF",
  );
});
