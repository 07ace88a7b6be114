// How long the equity chart takes to draw a year of one-minute bars (100,000 points), against a
// reference curve of 1,000 points drawn the same way. Each curve is drawn in a fresh page, so no
// run profits from code warmed by another; a two-point curve drawn first pays for the page's first
// layout and fonts, which the application has paid long before a result arrives.
import assert from "node:assert/strict";
import { fileURLToPath } from "node:url";
import { after, before, test } from "node:test";
import * as esbuild from "esbuild";
import { launch_browser, open_page, screenshot_path } from "./support/browser.mjs";
import { serve_page } from "./support/static_server.mjs";

let browser;
let server;

before(async () => {
  const bundle = await esbuild.build({
    entryPoints: [fileURLToPath(new URL("harness/equity_harness.tsx", import.meta.url))],
    bundle: true,
    minify: true,
    format: "esm",
    write: false,
    jsx: "automatic",
    jsxImportSource: "preact",
  });
  server = await serve_page(null, { "/assets/index.js": bundle.outputFiles[0].text });
  browser = await launch_browser();
});

after(async () => {
  await browser?.close();
  await server?.close();
});

async function draw(points, screenshot) {
  const { page, context, problems } = await open_page(browser, server.url);
  await page.waitForFunction(() => typeof window.__draw_equity === "function");
  await page.evaluate(() => window.__draw_equity(2));
  const timing = await page.evaluate((points) => window.__draw_equity(points), points);
  const drawn_points = (await page.locator("path.equity").getAttribute("d")).split(" ").length;
  if (screenshot) await page.screenshot({ path: screenshot_path(screenshot) });
  assert.deepEqual(await problems(), []);
  await context.close();
  return { ...timing, drawn_points };
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

test("a 100,000-point equity curve draws in under 200 ms", async (t) => {
  const rounds = 5;
  const long = [];
  const reference = [];
  for (let round = 0; round < rounds; round += 1) {
    long.push(await draw(100_000, round === 0 ? "equity-100000-points" : null));
    reference.push(await draw(1_000, null));
  }
  const long_drawn = median(long.map((run) => run.drawn));
  const long_framed = median(long.map((run) => run.framed));
  const reference_drawn = median(reference.map((run) => run.drawn));
  t.diagnostic(
    `equity chart, median of ${rounds}: 100,000 points ${long_drawn.toFixed(1)} ms drawn and laid out ` +
      `(${long_framed.toFixed(1)} ms through the next frame); 1,000 points ${reference_drawn.toFixed(1)} ms; ` +
      `ratio ${(long_drawn / reference_drawn).toFixed(2)}; ${long[0].drawn_points} of 100,000 points drawn`,
  );
  assert.ok(long[0].drawn_points <= 2 * 1300 + 2);
  assert.ok(long_drawn < 200, `${long_drawn.toFixed(1)} ms`);
});
