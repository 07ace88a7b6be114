// Records as the core writes them, for the tabs' unit tables.
import type { BacktestStats, EquityPoint, ExitReason, StrategySpec, Trade } from "../../src/records";

// The core's default strategy, exactly as default_strategy answers it (100000.0, -2.0 and all).
export const DEFAULT_STRATEGY_TEXT =
  '{"name":"0DTE iron condor","underlying":"SYNTH","legs":[{"option_type":"put","side":"short","quantity":1,"strike":{"mode":"delta","value":0.16},"dte_override":null},{"option_type":"put","side":"long","quantity":1,"strike":{"mode":"offset_pct","value":-2.0},"dte_override":null}],"entry":{"dte":0,"time_et":"09:35","frequency":{"mode":"daily"},"max_concurrent":1},"exit":{"profit_target_pct":50.0,"stop_loss_pct":200.0,"time_et":"15:45","at_dte":null,"max_days_in_trade":null},"sizing":{"mode":"contracts","value":1},"config":{"starting_capital":100000.0,"commission_per_contract":0.65,"slippage":0.5,"contract_multiplier":100.0,"margin_model":"index","settlement":"pm"}}';

export const default_strategy = (): StrategySpec => JSON.parse(DEFAULT_STRATEGY_TEXT);

export function trade(
  pnl: number,
  reason: ExitReason = "expiry",
  entry_date = 19_723,
  exit_date = entry_date,
): Trade {
  return {
    entry_time: { date: entry_date, minute_et: 575 },
    exit_time: { date: exit_date, minute_et: 945 },
    exit_second: 7,
    reason,
    entry_value: -250,
    exit_value: -250 + pnl,
    commissions: 0,
    pnl,
    margin: 4800,
    legs: [],
  };
}

export const point = (date: number, equity: number, minute_et = 960): EquityPoint => ({
  time: { date, minute_et },
  equity,
});

export const STATS: BacktestStats = {
  trades: 10,
  wins: 7,
  losses: 3,
  win_rate: 70,
  total_pnl: 1234.5,
  final_equity: 101234.5,
  avg_win: 300,
  avg_loss: 288.5,
  profit_factor: 2.4263,
  max_drawdown: 850.25,
  max_drawdown_pct: 0.8412,
  cagr: 12.3456,
  max_margin_used: 9600,
  max_margin_pct: 9.6,
  skipped_entries: 0,
};
