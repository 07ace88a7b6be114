import assert from "node:assert/strict";
import { test } from "node:test";
import { drawdown_values } from "../../src/tabs/backtests/chart_series";
import { drawdown_layout, equity_layout } from "../../src/tabs/backtests/curve_layouts";
import { point } from "./fixtures";

test("the equity line and its area down to the bottom of the plot", () => {
  const layout = equity_layout([point(19_723, 100), point(19_724, 160), point(19_725, 130)])!;
  assert.equal(layout.line, "M58.0,254.0 L683.0,14.0 L1308.0,134.0");
  assert.equal(layout.area, "M58.0,254.0 L683.0,14.0 L1308.0,134.0 L1308.0,254 L58.0,254 Z");
  assert.deepEqual(layout.scale.ticks, [100, 110, 120, 130, 140, 150, 160]);
  assert.deepEqual(layout.labels, [{ x: 58, text: "Jan '24" }]);
});

test("fewer than two points draw nothing", () => {
  for (const curve of [[], [point(19_723, 100)]]) {
    assert.equal(equity_layout(curve), null);
    assert.equal(drawdown_layout(curve), null);
  }
});

test("the drawdown is the fall below the running peak, in per cent", () => {
  const curve = [point(1, 100), point(2, 80), point(3, 120), point(4, 90), point(5, 130)];
  assert.deepEqual([...drawdown_values(curve)], [0, -20, 0, -25, 0]);
  const at_zero = [point(1, 0), point(2, -10), point(3, 5)];
  assert.deepEqual([...drawdown_values(at_zero)], [0, 0, 0], "no peak above 0 means no percentage");
  const layout = drawdown_layout(curve)!;
  assert.deepEqual(layout.scale.ticks, [-25, -18.75, -12.5, -6.25, 0]);
  assert.equal(layout.area, `${layout.line} L1308.0,14.0 L58.0,14.0 Z`);
});

test("a drawdown that never goes below 0 is drawn against -0.1 to 0", () => {
  const layout = drawdown_layout([point(1, 100), point(2, 110), point(3, 120)])!;
  assert.deepEqual(
    layout.scale.ticks.map((tick) => tick.toFixed(3)),
    ["-0.100", "-0.075", "-0.050", "-0.025", "0.000"],
  );
  assert.equal(layout.line, "M58.0,14.0 L683.0,14.0 L1308.0,14.0");
});
