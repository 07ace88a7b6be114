// The brand: a mark of nine squares and the wordmark.

// Fill of each square, row by row from the top left (ink-3, ink-5, gold / ink-2, ink-4, gold-dim /
// ink-1, ink-2, ink-4).
const MARK_FILLS = [
  ["#221d15", "#3a3226", "#d4a017"],
  ["#1a1712", "#2a241b", "#8a6d3b"],
  ["#16130f", "#1a1712", "#2a241b"],
];

export function Mark() {
  return (
    <svg class="mark" width="20" height="20" viewBox="0 0 32 32" role="img" aria-label="Kestrune">
      {MARK_FILLS.flatMap((row, r) =>
        row.map((fill, c) => (
          <rect key={`${r}${c}`} x={2 + 10 * c} y={2 + 10 * r} width="8" height="8" rx="1.5" fill={fill} />
        )),
      )}
    </svg>
  );
}

export function Brand() {
  return (
    <div class="brand">
      <Mark />
      <span class="wordmark">
        Kes<span class="wordmark-accent">trune</span>
      </span>
    </div>
  );
}
