// The chart block alone on the built stylesheet, drawing a generated equity curve of a given length
// for bench/equity_render.mjs: window.__draw_equity(n) answers the milliseconds from the result's
// arrival to the drawn, laid-out chart, and through the next frame.
import { render } from "preact";
import type { BacktestResult, EquityPoint } from "../../../src/records";
import { ChartBlock } from "../../../src/tabs/backtests/chart_block";

declare global {
  var gc: (() => void) | undefined;
  var __draw_equity: (points: number) => Promise<{ drawn: number; framed: number }>;
}

// One-minute bars, 390 to a day, as a year of a loaded chain gives them.
function curve(points: number): EquityPoint[] {
  const result: EquityPoint[] = [];
  let equity = 100_000;
  for (let i = 0; i < points; i += 1) {
    equity += Math.sin(i * 0.013) * 40 + Math.cos(i * 0.0007) * 25;
    result.push({ time: { date: 19_000 + Math.floor(i / 390), minute_et: 570 + (i % 390) }, equity });
  }
  return result;
}

globalThis.__draw_equity = (points) => {
  const result = { trades: [], equity_curve: curve(points), stats: {} } as unknown as BacktestResult;
  // Where the page may call gc(), the generated curve's garbage is collected before the clock starts.
  globalThis.gc?.();
  const root = document.getElementById("root")!;
  const start = performance.now();
  render(
    <div class="panel wide">
      <ChartBlock result={result} view="equity" on_view={() => {}} />
    </div>,
    root,
  );
  root.querySelector("path.equity")!.getBoundingClientRect();
  const drawn = performance.now() - start;
  return new Promise((resolve) =>
    requestAnimationFrame(() => setTimeout(() => resolve({ drawn, framed: performance.now() - start }))),
  );
};
