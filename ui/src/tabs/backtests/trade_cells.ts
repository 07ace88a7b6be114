import { format_day, format_minute, format_minute_second, format_money } from "../../formats";
import type { Trade } from "../../records";
import { exit_reason_labels } from "../../texts";

export type TradeCells = {
  entry: string;
  exit: string;
  reason: string;
  credit: string;
  margin: string;
  pnl: string;
  tone: "pos" | "neg";
};

// The exit's date is shown only when the trade closed on a later day than it opened.
export function trade_cells(trade: Trade): TradeCells {
  const entry = trade.entry_time;
  const exit = trade.exit_time;
  const exit_day = exit.date === entry.date ? "" : `${format_day(exit.date)} `;
  return {
    entry: `${format_day(entry.date)} ${format_minute(entry.minute_et)}`,
    exit: `${exit_day}${format_minute_second(exit.minute_et, trade.exit_second)}`,
    reason: exit_reason_labels[trade.reason],
    credit: format_money(-trade.entry_value),
    margin: format_money(trade.margin),
    pnl: format_money(trade.pnl),
    tone: trade.pnl >= 0 ? "pos" : "neg",
  };
}

export const SHOWN_TRADES = 300;

export function skipped_note(skipped: number): string {
  const because = "because the account could not carry the position when the rules called for it.";
  return skipped === 1 ? `1 entry was skipped ${because}` : `${skipped} entries were skipped ${because}`;
}
