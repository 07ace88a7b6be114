import assert from "node:assert/strict";
import { test } from "node:test";
import { pnl_bins } from "../../src/charts/bins";
import { distribution_layout } from "../../src/tabs/backtests/distribution_layout";
import { trade } from "./fixtures";

test("28 bins from the smallest to the largest P&L", () => {
  const table: [string, number[], number, number, number, [number, number][]][] = [
    // name, pnls, lo, hi, width, [bin, count] of the bins that are not empty
    [
      "both ends",
      [-100, 0, 100],
      -100,
      100,
      200 / 28,
      [
        [0, 1],
        [14, 1],
        [27, 1],
      ],
    ],
    [
      "the largest falls in the last bin",
      [0, 27.999, 28],
      0,
      28,
      1,
      [
        [0, 1],
        [27, 2],
      ],
    ],
    ["all the same: width 1, everything in the first bin", [-40, -40, -40], -40, -40, 1, [[0, 3]]],
    ["one trade", [12], 12, 12, 1, [[0, 1]]],
    [
      "a value on a bin edge opens that bin",
      [0, 1, 2, 28],
      0,
      28,
      1,
      [
        [0, 1],
        [1, 1],
        [2, 1],
        [27, 1],
      ],
    ],
  ];
  for (const [name, pnls, lo, hi, width, filled] of table) {
    const bins = pnl_bins(pnls)!;
    assert.equal(bins.counts.length, 28, name);
    assert.deepEqual([bins.lo, bins.hi, bins.width], [lo, hi, width], name);
    const expected = new Array(28).fill(0);
    for (const [bin, count] of filled) expected[bin] = count;
    assert.deepEqual(bins.counts, expected, name);
  }
  assert.equal(pnl_bins([]), null);
});

// Geometry compared to a millionth of a unit.
const rounded = (bar: object) =>
  Object.fromEntries(
    Object.entries(bar).map(([key, value]) => [
      key,
      typeof value === "number" ? Number(value.toFixed(6)) : value,
    ]),
  );

test("bar geometry, tones by the bin centre, the break-even line", () => {
  // Three trades in bin 0, one in bin 27; bin 13's centre is below 0, bin 14's at 0.
  const layout = distribution_layout([trade(-140), trade(-140), trade(-140), trade(140)])!;
  const step = 1250 / 28;
  assert.equal(layout.bars.length, 28);
  assert.deepEqual(
    rounded(layout.bars[0]),
    rounded({ x: 58 + 1.5, y: 14, width: step - 3, height: 210, radius: 4, tone: "neg" }),
  );
  assert.deepEqual(
    rounded(layout.bars[27]),
    rounded({ x: 58 + 27 * step + 1.5, y: 154, width: step - 3, height: 70, radius: 4, tone: "pos" }),
  );
  assert.deepEqual(
    rounded(layout.bars[5]),
    rounded({ x: 58 + 5 * step + 1.5, y: 224, width: step - 3, height: 0, radius: 0, tone: "neg" }),
  );
  assert.equal(layout.bars[13].tone, "neg");
  assert.equal(layout.bars[14].tone, "pos");
  assert.equal(layout.break_even_x, 58 + 625);
  assert.deepEqual(layout.grid, [
    { y: 224, label: "0" },
    { y: 119, label: "2" },
    { y: 14, label: "3" },
  ]);
});

test("no break-even line unless the trades reach both sides of 0", () => {
  const table: [string, number[]][] = [
    ["all equal", [50, 50]],
    ["all losses", [-80, -20]],
    ["from exactly 0", [0, 30]],
    ["up to exactly 0", [-30, 0]],
  ];
  for (const [name, pnls] of table) {
    assert.equal(distribution_layout(pnls.map((pnl) => trade(pnl)))!.break_even_x, null, name);
  }
  assert.equal(distribution_layout([]), null, "nothing without trades");
});

test("a short bar has its corners rounded by at most half its height", () => {
  const pnls = [...new Array(100).fill(0), 10];
  const last = distribution_layout(pnls.map((pnl) => trade(pnl)))!.bars[27];
  assert.ok(Math.abs(last.height - 2.1) < 1e-9);
  assert.equal(last.radius, last.height / 2);
});
