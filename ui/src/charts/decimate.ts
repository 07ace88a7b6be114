export const MAX_DRAWN_POINTS = 1300;

// The positions of the points to draw out of a series of values. A long series is cut into buckets
// whose first lowest and first highest points are kept, so peaks and troughs survive; the series'
// ends are always kept. Positions index the whole series, so the drawn shape spans the whole width.
export function decimate(values: ArrayLike<number>): number[] {
  const n = values.length;
  if (n <= MAX_DRAWN_POINTS) return Array.from({ length: n }, (_, i) => i);
  const bucket = Math.ceil(n / MAX_DRAWN_POINTS);
  const kept: number[] = [];
  for (let start = 0; start < n; start += bucket) {
    const end = Math.min(start + bucket, n);
    let lowest = start;
    let highest = start;
    for (let i = start + 1; i < end; i += 1) {
      if (values[i] < values[lowest]) lowest = i;
      if (values[i] > values[highest]) highest = i;
    }
    kept.push(Math.min(lowest, highest));
    if (lowest !== highest) kept.push(Math.max(lowest, highest));
  }
  if (kept[0] !== 0) kept.unshift(0);
  if (kept[kept.length - 1] !== n - 1) kept.push(n - 1);
  return kept;
}
