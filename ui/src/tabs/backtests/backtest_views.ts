import type { Choice } from "../../inputs/select_input";

export const BACKTEST_VIEWS = ["equity", "drawdown", "monthly", "distribution", "exits"] as const;
export type BacktestView = (typeof BACKTEST_VIEWS)[number];

export const VIEW_CAPTIONS: Readonly<Record<BacktestView, string>> = {
  equity: "Equity curve",
  drawdown: "Drawdown",
  monthly: "Monthly returns",
  distribution: "P&L distribution",
  exits: "Exit reasons",
};

export const VIEW_CHOICES: readonly Choice<BacktestView>[] = BACKTEST_VIEWS.map((view) => [
  view,
  VIEW_CAPTIONS[view],
]);
