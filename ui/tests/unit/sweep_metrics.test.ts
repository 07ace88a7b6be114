import assert from "node:assert/strict";
import { test } from "node:test";
import type { BacktestStats } from "../../src/records";
import {
  best_run,
  blend,
  BAD_COLOUR,
  cell_colour,
  GOOD_COLOUR,
  legend,
  metric_by_key,
  metric_scale,
  sweep_metrics,
  type MetricKey,
} from "../../src/tabs/sweeps/sweep_metrics";

const BASE = "rgb(26, 23, 18)";
const GOOD = "rgb(79, 169, 107)";
const BAD = "rgb(201, 74, 59)";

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
  max_margin_used: 4000,
  max_margin_pct: 4,
  skipped_entries: 0,
};

test("the metrics in the order of the select", () => {
  assert.deepEqual(
    sweep_metrics.map((metric) => metric.caption),
    ["Total P&L", "CAGR", "Return on margin", "Profit factor", "Win rate", "Max drawdown"],
  );
  assert.equal(metric_by_key("nonsense").key, "total_pnl");
});

test("the value and text of a run per metric", () => {
  const table: [MetricKey, Partial<BacktestStats>, number | null, string | null][] = [
    ["total_pnl", {}, 1234.5, "$1,235"],
    ["total_pnl", { total_pnl: -99.5 }, -99.5, "-$100"],
    ["total_pnl", { total_pnl: null as unknown as number }, null, null],
    ["cagr", {}, 3.449, "3.4%"],
    ["return_on_margin", {}, (1234.5 / 4000) * 100, "31%"],
    ["return_on_margin", { max_margin_used: 0 }, null, null],
    ["return_on_margin", { max_margin_used: null as unknown as number }, null, null],
    ["profit_factor", {}, 1.7883, "1.79"],
    ["profit_factor", { profit_factor: null }, null, null],
    ["win_rate", {}, 58.333333333333336, "58%"],
    ["max_drawdown_pct", {}, 2.06, "2.1%"],
  ];
  for (const [key, changes, value, text] of table) {
    const metric = metric_by_key(key);
    const got = metric.value({ ...STATS, ...changes });
    assert.equal(got, value, `${key} ${JSON.stringify(changes)}`);
    assert.equal(got === null ? null : metric.format(got), text);
  }
});

test("metric_scale: midpoint and extent", () => {
  const table: [MetricKey, (number | null)[], number, number][] = [
    ["total_pnl", [-500, 1000, null], 0, 1000],
    ["total_pnl", [-2500, 1000], 0, 2500],
    ["total_pnl", [200, 300], 0, 300],
    ["profit_factor", [0.5, 2.5, null], 1, 1.5],
    ["win_rate", [55, 40, 60], 40, 20],
    ["max_drawdown_pct", [12, 5, 8], 5, 7],
    ["win_rate", [50], 50, 0],
    ["cagr", [null, null], 0, 0],
    ["win_rate", [], 0, 0],
  ];
  for (const [key, values, midpoint, extent] of table) {
    assert.deepEqual(metric_scale(metric_by_key(key), values), { midpoint, extent }, `${key} ${values}`);
  }
});

test("blend rounds every channel", () => {
  assert.deepEqual(blend(GOOD_COLOUR, 0), [26, 23, 18]);
  assert.deepEqual(blend(GOOD_COLOUR, 1), [79, 169, 107]);
  assert.deepEqual(blend(BAD_COLOUR, 0.5), [114, 49, 39]);
  assert.deepEqual(blend(GOOD_COLOUR, 0.25), [39, 60, 40]);
});

test("cell_colour by side and strength", () => {
  const table: [MetricKey, number | null, number, number, string][] = [
    ["total_pnl", null, 0, 1000, BASE],
    ["total_pnl", 1000, 0, 1000, GOOD],
    ["total_pnl", 0, 0, 1000, BASE],
    ["total_pnl", -500, 0, 1000, "rgb(114, 49, 39)"],
    ["total_pnl", -1000, 0, 1000, BAD],
    ["total_pnl", 250, 0, 0, BASE],
    ["total_pnl", 5000, 0, 1000, GOOD],
    ["profit_factor", 0.5, 1, 1, "rgb(114, 49, 39)"],
    ["win_rate", 60, 40, 20, GOOD],
    ["win_rate", 40, 40, 20, BASE],
    // Lower is better: the smallest drawdown is the base, the largest the full bad colour.
    ["max_drawdown_pct", 5, 5, 7, BASE],
    ["max_drawdown_pct", 12, 5, 7, BAD],
    ["max_drawdown_pct", 8.5, 5, 7, "rgb(114, 49, 39)"],
  ];
  for (const [key, value, midpoint, extent, colour] of table) {
    assert.equal(cell_colour(value, metric_by_key(key), { midpoint, extent }), colour, `${key} ${value}`);
  }
});

test("best_run: the earliest strictly best, skipping runs without a value", () => {
  const table: [MetricKey, (number | null)[], number | null][] = [
    ["total_pnl", [1, 3, 2], 1],
    ["total_pnl", [3, 1, 3], 0],
    ["total_pnl", [null, -5, -7], 1],
    ["total_pnl", [null, null], null],
    ["total_pnl", [], null],
    ["max_drawdown_pct", [4, 2, 2, 9], 1],
    ["max_drawdown_pct", [null, 0, null], 1],
  ];
  for (const [key, values, best] of table) assert.equal(best_run(values, metric_by_key(key)), best, `${key} ${values}`);
});

test("legend labels and ramp", () => {
  const table: [MetricKey, number, number, string, string, string[]][] = [
    ["total_pnl", 0, 1000, "-$1,000", "$1,000", [BAD, BASE, GOOD]],
    ["profit_factor", 1, 1.5, "-0.50", "2.50", [BAD, BASE, GOOD]],
    ["win_rate", 40, 20, "40%", "60%", [BASE, GOOD]],
    ["max_drawdown_pct", 5, 7, "5.0%", "12.0%", [BASE, BAD]],
    ["cagr", 0, 0, "0.0%", "0.0%", [BAD, BASE, GOOD]],
  ];
  for (const [key, midpoint, extent, low, high, stops] of table) {
    assert.deepEqual(legend(metric_by_key(key), { midpoint, extent }), {
      low,
      high,
      gradient: `linear-gradient(to right, ${stops.join(", ")})`,
    });
  }
});
