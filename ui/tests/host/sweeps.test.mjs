// The Sweeps tab on the loopback test host: the core's default sweep on the generated market, the
// heatmap against the core's own answer, the limit, and the CSV saved into --save-dir.
import assert from "node:assert/strict";
import { mkdtemp, readFile, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { startTesthost } from "../../../platform/e2e/testhost.mjs";
import { launch_browser, open_page, screenshot_path } from "../browser/support/browser.mjs";

let browser;
let host;
let save_dir;

before(async () => {
  save_dir = await mkdtemp(join(tmpdir(), "kestrune-sweep-save-"));
  host = await startTesthost(["--save-dir", save_dir]);
  browser = await launch_browser();
});

after(async () => {
  await browser?.close();
  await host?.stop();
  if (save_dir) await rm(save_dir, { recursive: true, force: true });
});

const whole_dollars = new Intl.NumberFormat("en-US", { style: "currency", currency: "USD", maximumFractionDigits: 0 });
const dollars_text = (amount) => {
  const text = whole_dollars.format(Math.abs(amount));
  return amount < 0 && /[1-9]/.test(text) ? `-${text}` : text;
};

// The earliest run with the strictly largest value.
const best_index = (values) => values.reduce((best, value, index) => (value > values[best] ? index : best), 0);

// Opens the Sweeps tab once the default sweep is in; skips while the core lacks a command it needs.
async function open_sweeps(t) {
  const opened = await open_page(browser, host.url);
  const { page } = opened;
  await page.locator(".tabs .tab", { hasText: "Sweeps" }).click();
  const tab = page.locator('section[aria-label="Sweeps"]');
  await page.waitForFunction(() => {
    const sweeps = document.querySelector('section[aria-label="Sweeps"]');
    return sweeps.querySelector(".axis-item") || sweeps.querySelector(".panel > .error");
  });
  const missing = await tab.locator(":scope .panel > .error").allInnerTexts();
  if (missing.some((text) => /^Command \w+ not found$/.test(text))) {
    t.skip(`the core lacks a command: ${missing.join("; ")}`);
    return null;
  }
  return { ...opened, tab };
}

// What the core answers for the sweep the page sends: its own default sweep on the default strategy.
function core_result(page) {
  return page.evaluate(async () => {
    const bridge = window.__kestrune;
    const [strategy, sweep] = await Promise.all([
      bridge.invoke("default_strategy", {}),
      bridge.invoke("default_sweep", {}),
    ]);
    return bridge.invoke("run_synthetic_sweep", { req: { sweep: { base: strategy, axes: sweep.axes } } });
  });
}

const texts = (locator) => locator.evaluateAll((all) => all.map((element) => element.textContent));
const backgrounds = (locator) =>
  locator.evaluateAll((all) => all.map((element) => getComputedStyle(element).backgroundColor));

let ran = null;

test("the default sweep runs and its 3 x 4 heatmap matches the core's result", async (t) => {
  const opened = await open_sweeps(t);
  if (!opened) return;
  const { page, tab, problems } = opened;
  const button = tab.locator(".strip .run");
  await button.getByText("Run 12 combinations").waitFor();
  await button.click();
  const cells = tab.locator(".heatmap .cell");
  await page.waitForFunction(() => {
    const sweeps = document.querySelector('section[aria-label="Sweeps"]');
    return sweeps.querySelectorAll(".heatmap .cell").length > 0 || sweeps.querySelector(".panel > .error");
  });
  assert.equal(await tab.locator(":scope .panel > .error").count(), 0, "the sweep ran");
  const result = await core_result(page);
  ran = { page, tab, result };

  assert.deepEqual(result.axis_labels, ["profit target %", "stop loss %"]);
  assert.deepEqual(result.axis_values, [["25", "50", "75"], ["100", "150", "200", "300"]]);
  assert.equal(result.runs.length, 12);
  assert.deepEqual(await texts(tab.locator(".heatmap > .axis-head")), result.axis_values[1]);
  assert.deepEqual(await texts(tab.locator(".heatmap-row > .axis-head")), result.axis_values[0]);
  result.runs.forEach((run, index) => assert.deepEqual(run.indices, [Math.floor(index / 4), index % 4]));

  const pnl = result.runs.map((run) => run.stats.total_pnl);
  assert.deepEqual(await texts(cells), pnl.map(dollars_text));
  const best = best_index(pnl);
  assert.equal(await cells.nth(best).getAttribute("class"), "cell best");
  assert.equal(await tab.locator(".cell.best").count(), 1);
  const [row, column] = result.runs[best].indices;
  assert.equal(
    await tab.locator(".detail strong").innerText(),
    `profit target % ${result.axis_values[0][row]} · stop loss % ${result.axis_values[1][column]}`,
  );
  await page.screenshot({ path: screenshot_path("host-sweeps-heatmap"), fullPage: true });

  // Win rate has no midpoint: the lowest rate keeps the base colour, the others lean green.
  const before_colours = await backgrounds(cells);
  await tab.locator('select[aria-label="metric"]').selectOption({ label: "Win rate" });
  await tab.locator(".legend .muted").getByText("Win rate").waitFor();
  const rates = result.runs.map((run) => run.stats.win_rate);
  assert.deepEqual(await texts(cells), rates.map((rate) => `${rate.toFixed(0)}%`));
  const colours = await backgrounds(cells);
  assert.notDeepEqual(colours, before_colours, "the grid is recoloured");
  const lowest = rates.indexOf(Math.min(...rates));
  assert.equal(colours[lowest], "rgb(26, 23, 18)");
  assert.equal(await cells.nth(best_index(rates)).getAttribute("class"), "cell best");

  await tab.locator(".block > .toolbar .toggle", { hasText: "Table" }).click();
  assert.equal(await tab.locator("tbody tr").count(), 12);
  await page.screenshot({ path: screenshot_path("host-sweeps-table"), fullPage: true });
  await tab.locator(".block > .toolbar .toggle", { hasText: "Heatmap" }).click();
  assert.deepEqual(await problems(), []);
});

test("the sweep CSV is saved into the save folder", async (t) => {
  if (!ran) return t.skip("no sweep ran");
  const { tab, result } = ran;
  const exports = tab.locator(".exports");
  await exports.getByText("Export grid").click();
  await tab.page().waitForFunction(() =>
    document.querySelector('section[aria-label="Sweeps"] .exports > .path, section[aria-label="Sweeps"] .exports > .error'),
  );
  const failed = await exports.locator(".error").allInnerTexts();
  if (failed.some((text) => text.includes("this host has no save dialog"))) return t.skip(failed.join("; "));
  assert.deepEqual(failed, [], "the export did not fail");
  const path = join(save_dir, "sweep.csv");
  assert.equal(await exports.locator(".path").innerText(), `Saved to ${path}`);
  const lines = (await readFile(path, "utf8")).split(/\r?\n/).filter((line) => line !== "");
  assert.equal(lines.length, 1 + result.runs.length);
  assert.match(lines[0], /^profit target %,stop loss %,/);
  assert.match(lines[1], /^25,100,/);
});

test("a sweep over the limit cannot be started and says why", async (t) => {
  const opened = await open_sweeps(t);
  if (!opened) return;
  const { tab, problems } = opened;
  const button = tab.locator(".strip .run");
  await button.getByText("Run 12 combinations").waitFor();
  const values = (n) => Array.from({ length: n }, (_, i) => i + 1).join(", ");
  await tab.locator(".axis-values").nth(0).fill(values(101));
  await tab.locator(".axis-values").nth(1).fill(values(100));
  await button.getByText("Run 10,100 combinations").waitFor();
  assert.equal(await button.isDisabled(), true);
  assert.equal(
    await tab.locator(".block p.error").innerText(),
    "10,100 combinations is over the 10,000 limit. Remove values or an axis to run the sweep.",
  );
  assert.deepEqual(await problems(), []);
});
