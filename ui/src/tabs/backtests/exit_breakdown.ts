import type { ExitReason, Trade } from "../../records";

export type ReasonTotal = { reason: ExitReason; count: number; pnl: number };

// Trades counted and their P&L summed per exit reason, the most frequent first; equal counts keep
// the order in which the reasons first occur.
export function exit_breakdown(trades: readonly Trade[]): ReasonTotal[] {
  const totals = new Map<ExitReason, ReasonTotal>();
  for (const trade of trades) {
    const total = totals.get(trade.reason) ?? { reason: trade.reason, count: 0, pnl: 0 };
    total.count += 1;
    total.pnl += trade.pnl;
    totals.set(trade.reason, total);
  }
  return [...totals.values()].sort((a, b) => b.count - a.count);
}
