// What the core answers the Sweeps tab, as the stub bridge gives it.
import { DEFAULT_STRATEGY } from "./answers.mjs";

// The core writes the default sweep's values as 25.0 and so on.
export const DEFAULT_SWEEP = JSON.parse(
  `{"base":${JSON.stringify(DEFAULT_STRATEGY)},"axes":[{"axis":"profit_target_pct","values":[25.0,50.0,75.0]},` +
    `{"axis":"stop_loss_pct","values":[100.0,150.0,200.0,300.0]}]}`,
);

function stats(total_pnl, max_drawdown_pct, profit_factor) {
  return {
    trades: 20,
    wins: 13,
    losses: 7,
    win_rate: 65,
    total_pnl,
    final_equity: 100000 + total_pnl,
    avg_win: 410.5,
    avg_loss: -320.25,
    profit_factor,
    max_drawdown: 2500,
    max_drawdown_pct,
    cagr: total_pnl / 1000,
    max_margin_used: 5000,
    max_margin_pct: 5,
    skipped_entries: 0,
  };
}

// Total P&L, max drawdown % and profit factor of the twelve runs of the default sweep, the stop
// loss varying fastest. Runs 6 and 7 tie for the best P&L, runs 5 and 9 for the smallest drawdown.
export const GRID = [
  [-1500, 10, 0.6],
  [-400, 8, 0.9],
  [250, 6, 1.1],
  [900, 4, null],
  [0, 5, 1.0],
  [1200, 1.5, 1.4],
  [3000, 3, 2.2],
  [3000, 3.5, 2.1],
  [-3000, 15, 0.4],
  [600, 1.5, 1.3],
  [1800, 2, 1.6],
  [2400, 2.5, 1.9],
];

export const SWEEP_RESULT = {
  axis_labels: ["profit target %", "stop loss %"],
  axis_values: [
    ["25", "50", "75"],
    ["100", "150", "200", "300"],
  ],
  runs: GRID.map(([pnl, drawdown, pf], index) => ({
    indices: [Math.floor(index / 4), index % 4],
    stats: stats(pnl, drawdown, pf),
  })),
};

// One axis: the runs table without the Table/Heatmap toggle.
export const ONE_AXIS_RESULT = {
  axis_labels: ["entry DTE"],
  axis_values: [["0", "1"]],
  runs: [
    { indices: [0], stats: stats(500, 2, 1.5) },
    { indices: [1], stats: stats(-250, 4, null) },
  ],
};
