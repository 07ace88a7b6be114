// How long the equity chart takes to draw a year of one-minute bars (100,000 points), against a
// reference curve of 1,000 points drawn the same way in the same run. A measurement, never part of
// the test run:
//   cmake --build --preset release --target kestrune_ui_bundle
//   KESTRUNE_UI_DIST=build/release/ui/dist node ui/bench/equity_render.mjs [rounds]
// Each curve is drawn in a fresh page, so no run profits from code warmed by another; a two-point
// curve drawn first pays for the page's first layout and fonts, which the application has paid long
// before a result arrives.
import { fileURLToPath } from "node:url";
import * as esbuild from "esbuild";
import { launch_browser, open_page, screenshot_path } from "../tests/browser/support/browser.mjs";
import { serve_page } from "../tests/browser/support/static_server.mjs";

const rounds = Number(process.argv[2] ?? 7);

const bundle = await esbuild.build({
  entryPoints: [fileURLToPath(new URL("../tests/browser/harness/equity_harness.tsx", import.meta.url))],
  bundle: true,
  minify: true,
  format: "esm",
  write: false,
  jsx: "automatic",
  jsxImportSource: "preact",
});
const server = await serve_page(null, { "/assets/index.js": bundle.outputFiles[0].text });
// gc() lets the harness collect the generated curve's garbage before it starts the clock, so the
// figure is the chart's own work.
const browser = await launch_browser(["--js-flags=--expose-gc"]);

async function draw(points, screenshot) {
  const { page, context, problems } = await open_page(browser, server.url);
  await page.waitForFunction(() => typeof window.__draw_equity === "function");
  await page.evaluate(() => window.__draw_equity(2));
  const timing = await page.evaluate((points) => window.__draw_equity(points), points);
  const drawn_points = (await page.locator("path.equity").getAttribute("d")).split(" ").length;
  if (screenshot) await page.screenshot({ path: screenshot_path(screenshot) });
  const trouble = await problems();
  if (trouble.length > 0) throw new Error(trouble.join("\n"));
  await context.close();
  return { ...timing, drawn_points };
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const best = (values) => Math.min(...values);

try {
  const long = [];
  const reference = [];
  for (let round = 0; round < rounds; round += 1) {
    long.push(await draw(100_000, round === 0 ? "equity-100000-points" : null));
    reference.push(await draw(1_000, null));
  }
  const figures = (runs, key) =>
    `median ${median(runs.map((run) => run[key])).toFixed(1)} ms, best ${best(runs.map((run) => run[key])).toFixed(1)} ms`;
  const ratio = median(long.map((run) => run.drawn)) / median(reference.map((run) => run.drawn));
  console.log(`equity chart, ${rounds} rounds, ${long[0].drawn_points} of 100,000 points drawn`);
  console.log(`  100,000 points, drawn and laid out: ${figures(long, "drawn")}`);
  console.log(`  100,000 points, through the next frame: ${figures(long, "framed")}`);
  console.log(`  1,000 points (reference), drawn and laid out: ${figures(reference, "drawn")}`);
  console.log(`  ratio of the medians: ${ratio.toFixed(2)}`);
} finally {
  await browser.close();
  await server.close();
}
