import { chart_margins } from "../../charts/chart_margins";
import { BIN_COUNT, pnl_bins } from "../../charts/bins";
import type { Trade } from "../../records";

export const DISTRIBUTION_SIZE = { width: 1320, height: 250 } as const;

const PLOT_WIDTH = DISTRIBUTION_SIZE.width - chart_margins.left - chart_margins.right;
const PLOT_TOP = chart_margins.top;
const PLOT_BOTTOM = DISTRIBUTION_SIZE.height - chart_margins.bottom;
const PLOT_HEIGHT = PLOT_BOTTOM - PLOT_TOP;

export type Bar = {
  x: number;
  y: number;
  width: number;
  height: number;
  radius: number;
  tone: "pos" | "neg";
};
export type CountLine = { y: number; label: string };

export type DistributionLayout = {
  lo: number;
  hi: number;
  grid: CountLine[];
  bars: Bar[];
  // Where P&L 0 lies, when the trades reach both sides of it.
  break_even_x: number | null;
};

// A histogram of the trades' P&L in 28 bins; none without trades.
export function distribution_layout(trades: readonly Trade[]): DistributionLayout | null {
  const bins = pnl_bins(trades.map((trade) => trade.pnl));
  if (bins === null) return null;
  const { lo, hi, width, counts } = bins;
  const most = Math.max(...counts);
  const y = (count: number) => PLOT_TOP + (1 - count / most) * PLOT_HEIGHT;
  const grid = [0, 0.5, 1].map((t) => ({ y: y(most * t), label: String(Math.round(most * t)) }));
  const step = PLOT_WIDTH / BIN_COUNT;
  const bars = counts.map((count, k): Bar => {
    const top = y(count);
    const height = Math.max(PLOT_BOTTOM - top, 0);
    return {
      x: chart_margins.left + k * step + 1.5,
      y: top,
      width: Math.max(step - 3, 1),
      height,
      radius: Math.min(4, Math.max(height / 2, 0)),
      tone: lo + width * (k + 0.5) >= 0 ? "pos" : "neg",
    };
  });
  const break_even_x = lo < 0 && 0 < hi ? chart_margins.left + ((0 - lo) / (hi - lo)) * PLOT_WIDTH : null;
  return { lo, hi, grid, bars, break_even_x };
}
