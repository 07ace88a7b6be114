// Back-test results for the browser tests, shaped as the core writes them. Deterministic: the
// same arguments give the same result.
const REASONS = ["profit_target", "stop_loss", "time_of_day", "expiry", "profit_target", "dte"];

// A small linear congruential generator: the fixture needs variety, not quality.
function numbers(seed) {
  let state = seed >>> 0;
  return () => {
    state = (Math.imul(state, 1664525) + 1013904223) >>> 0;
    return state / 2 ** 32;
  };
}

// `points` equity points from day `first_day` on, `per_day` to a day (at 15-minute steps from
// 09:30), and `trade_count` trades spread over the same days.
export function backtest_result({
  points = 1000,
  per_day = 1,
  trade_count = 420,
  first_day = 19_000,
  seed = 7,
} = {}) {
  const random = numbers(seed);
  const capital = 100_000;
  const equity_curve = [];
  let equity = capital;
  for (let i = 0; i < points; i += 1) {
    equity += (random() - 0.47) * 300;
    const date = first_day + Math.floor(i / per_day);
    equity_curve.push({ time: { date, minute_et: 570 + (i % per_day) * 15 }, equity });
  }
  const days = Math.max(1, Math.ceil(points / per_day));
  const trades = [];
  for (let i = 0; i < trade_count; i += 1) {
    const entry_date = first_day + Math.floor((i * days) / Math.max(trade_count, 1));
    const pnl = Math.round((random() - 0.4) * 80_000) / 100;
    trades.push({
      entry_time: { date: entry_date, minute_et: 575 },
      exit_time: { date: entry_date + (i % 5 === 0 ? 1 : 0), minute_et: 930 + (i % 30) },
      exit_second: i % 60,
      reason: REASONS[i % REASONS.length],
      entry_value: -(150 + (i % 7) * 10),
      exit_value: -(150 + (i % 7) * 10) + pnl,
      commissions: 2.6,
      pnl,
      margin: 4800 + (i % 3) * 100,
      legs: [],
    });
  }
  const wins = trades.filter((trade) => trade.pnl > 0);
  const losses = trades.filter((trade) => trade.pnl < 0);
  const sum = (list) => list.reduce((total, trade) => total + trade.pnl, 0);
  const total_pnl = sum(trades);
  return {
    trades,
    equity_curve,
    stats: {
      trades: trades.length,
      wins: wins.length,
      losses: losses.length,
      win_rate: wins.length + losses.length === 0 ? 0 : (wins.length / (wins.length + losses.length)) * 100,
      total_pnl,
      final_equity: capital + total_pnl,
      avg_win: wins.length === 0 ? 0 : sum(wins) / wins.length,
      avg_loss: losses.length === 0 ? 0 : -sum(losses) / losses.length,
      profit_factor: losses.length === 0 ? null : sum(wins) / -sum(losses),
      max_drawdown: 4321.5,
      max_drawdown_pct: 4.1,
      cagr: 3.21,
      max_margin_used: 9800,
      max_margin_pct: 9.8,
      skipped_entries: 2,
    },
  };
}
