// The texts of one run in the runs table and in the detail box.
import { format_percent, format_whole_dollars, MISSING, PARTS } from "../../formats";
import type { SweepResult, SweepRun } from "../../records";
import { finite } from "./sweep_metrics";

// A figure the core could not give (written as null) shows as a dash.
function shown(value: number | null, format: (value: number) => string): string {
  const number = finite(value);
  return number === null ? MISSING : format(number);
}

export const RUN_COLUMNS = ["Trades", "Win rate", "Total P&L", "CAGR", "Max DD", "Peak margin", "Profit factor"];

export type RunCell = { text: string; tone?: "pos" | "neg" };

// The value text of each axis for a run.
export function run_axis_values(result: SweepResult, run: SweepRun): string[] {
  return run.indices.map((index, axis) => result.axis_values[axis]?.[index] ?? MISSING);
}

export function run_cells(run: SweepRun): RunCell[] {
  const stats = run.stats;
  const pnl = finite(stats.total_pnl);
  return [
    { text: shown(stats.trades, String) },
    { text: shown(stats.win_rate, (value) => format_percent(value, 0)) },
    pnl === null ? { text: MISSING } : { text: format_whole_dollars(pnl), tone: pnl >= 0 ? "pos" : "neg" },
    { text: shown(stats.cagr, (value) => format_percent(value, 1)) },
    { text: shown(stats.max_drawdown_pct, (value) => format_percent(value, 1)) },
    { text: shown(stats.max_margin_used, format_whole_dollars) },
    { text: shown(stats.profit_factor, (value) => value.toFixed(2)) },
  ];
}

export function run_title(result: SweepResult, run: SweepRun): string {
  if (run.indices.length === 0) return "base strategy";
  const values = run_axis_values(result, run);
  return values.map((value, axis) => `${result.axis_labels[axis] ?? ""} ${value}`).join(PARTS);
}

export function run_summary(run: SweepRun): string {
  const stats = run.stats;
  const profit_factor = finite(stats.profit_factor);
  return [
    `${shown(stats.trades, String)} trades`,
    `${shown(stats.win_rate, (value) => format_percent(value, 0))} wins`,
    `${shown(stats.total_pnl, format_whole_dollars)} P&L`,
    `${shown(stats.cagr, (value) => format_percent(value, 1))} CAGR`,
    `${shown(stats.max_drawdown_pct, (value) => format_percent(value, 1))} max DD`,
    profit_factor === null ? "no losses" : `${profit_factor.toFixed(2)} PF`,
  ].join(PARTS);
}
