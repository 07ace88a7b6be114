import { format_fixed, format_money, format_percent, MISSING } from "../../formats";
import type { BacktestStats } from "../../records";

export type Tone = "pos" | "neg" | null;

export type StatCard = { caption: string; value: string; sub: string; tone: Tone };

// The core writes a number that is not finite as null; such a figure shows as missing.
const fixed_or_missing = (value: number | null, decimals: number) =>
  value === null ? MISSING : format_fixed(value, decimals);
const percent_or_missing = (value: number | null, decimals: number) =>
  value === null ? MISSING : format_percent(value, decimals);

// The eight summary figures of a run. The starting capital is what the run ended with less what
// it made.
export function stat_cards(s: BacktestStats): StatCard[] {
  const capital = s.final_equity - s.total_pnl;
  const in_drawdown = s.max_drawdown > 0;
  return [
    {
      caption: "Total P&L",
      value: format_money(s.total_pnl),
      sub: capital > 0 ? format_percent((s.total_pnl / capital) * 100, 2) : "",
      tone: s.total_pnl >= 0 ? "pos" : "neg",
    },
    { caption: "CAGR", value: percent_or_missing(s.cagr, 2), sub: "", tone: null },
    {
      caption: "Max drawdown",
      value: format_money(in_drawdown ? -s.max_drawdown : 0),
      sub: s.max_drawdown_pct > 0 ? `-${format_percent(s.max_drawdown_pct, 2)}` : "0.00%",
      tone: in_drawdown ? "neg" : null,
    },
    {
      caption: "Win rate",
      value: percent_or_missing(s.win_rate, 1),
      sub: `${s.wins} of ${s.trades}`,
      tone: null,
    },
    {
      caption: "Profit factor",
      value: fixed_or_missing(s.profit_factor, 2),
      sub: s.profit_factor === null && s.wins > 0 ? "no losses" : "",
      tone: null,
    },
    {
      caption: "Avg win",
      value: s.wins > 0 ? format_money(s.avg_win) : MISSING,
      sub: "",
      tone: s.wins > 0 ? "pos" : null,
    },
    {
      caption: "Avg loss",
      value: s.losses > 0 ? format_money(-s.avg_loss) : MISSING,
      sub: "",
      tone: s.losses > 0 ? "neg" : null,
    },
    {
      caption: "Peak margin",
      value: format_money(s.max_margin_used),
      sub: `${percent_or_missing(s.max_margin_pct, 1)} of account`,
      tone: null,
    },
  ];
}
