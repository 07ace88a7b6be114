export const BIN_COUNT = 28;

export type PnlBins = { lo: number; hi: number; width: number; counts: number[] };

// 28 equal bins from the smallest to the largest P&L; the largest value falls in the last bin.
// None without values.
export function pnl_bins(pnls: readonly number[]): PnlBins | null {
  if (pnls.length === 0) return null;
  let lo = pnls[0];
  let hi = pnls[0];
  for (const pnl of pnls) {
    lo = Math.min(lo, pnl);
    hi = Math.max(hi, pnl);
  }
  const width = (hi - lo) / BIN_COUNT === 0 ? 1 : (hi - lo) / BIN_COUNT;
  const counts: number[] = new Array(BIN_COUNT).fill(0);
  for (const pnl of pnls) counts[Math.min(Math.floor((pnl - lo) / width), BIN_COUNT - 1)] += 1;
  return { lo, hi, width, counts };
}
