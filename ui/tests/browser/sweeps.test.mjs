// The Sweeps tab against a scripted bridge: the axes, the run, the heatmap and table, the export.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { CHAIN, DEFAULT_STRATEGY, start_answers } from "./support/answers.mjs";
import { launch_browser, open_page, screenshot_path } from "./support/browser.mjs";
import { serve_page } from "./support/static_server.mjs";
import { stub_bridge_script } from "./support/stub_bridge.mjs";
import { DEFAULT_SWEEP, ONE_AXIS_RESULT, SWEEP_RESULT } from "./support/sweep_answers.mjs";

const BASE = "rgb(26, 23, 18)";
const GOOD = "rgb(79, 169, 107)";
const BAD = "rgb(201, 74, 59)";

let browser;
const servers = [];

before(async () => {
  browser = await launch_browser();
});

after(async () => {
  await browser?.close();
  await Promise.all(servers.map((server) => server.close()));
});

const ok = (val) => ({ ok: true, val });

async function open_sweeps(overrides = {}, held = []) {
  const answers = start_answers({ default_sweep: [ok(DEFAULT_SWEEP)], ...overrides });
  const server = await serve_page(stub_bridge_script({ answers, held }));
  servers.push(server);
  const opened = await open_page(browser, server.url);
  await opened.page.locator(".tabs .tab", { hasText: "Sweeps" }).click();
  return { ...opened, tab: opened.page.locator('section[aria-label="Sweeps"]') };
}

const calls_of = (page, cmd) =>
  page.evaluate((cmd) => window.__stub.calls.filter((call) => call.cmd === cmd), cmd);

const texts = (locator) => locator.evaluateAll((all) => all.map((element) => element.textContent));

const backgrounds = (locator) =>
  locator.evaluateAll((all) => all.map((element) => getComputedStyle(element).backgroundColor));

test("the default sweep runs and shows a 3 x 4 heatmap of the result", async () => {
  const { page, tab, problems } = await open_sweeps({ run_synthetic_sweep: [ok(SWEEP_RESULT)] });
  const button = tab.locator(".strip .run");
  await button.getByText("Run 12 combinations").waitFor();
  assert.deepEqual(await tab.locator(".axis-values").evaluateAll((all) => all.map((input) => input.value)), [
    "25, 50, 75",
    "100, 150, 200, 300",
  ]);
  assert.equal(await tab.locator(".strip-title").innerText(), "0DTE iron condor");
  assert.equal(await tab.getByText("Results").count(), 0);

  await button.click();
  const cells = tab.locator(".heatmap .cell");
  await cells.first().waitFor();
  const [call] = await calls_of(page, "run_synthetic_sweep");
  assert.deepEqual(call.args, {
    req: {
      sweep: {
        base: DEFAULT_STRATEGY,
        axes: [
          { axis: "profit_target_pct", values: [25, 50, 75] },
          { axis: "stop_loss_pct", values: [100, 150, 200, 300] },
        ],
      },
    },
  });
  assert.equal(await button.innerText(), "Run 12 combinations");

  assert.equal(await tab.locator(".heatmap .axis-corner").innerText(), "profit target % ╲ stop loss %");
  assert.deepEqual(await texts(tab.locator(".heatmap > .axis-head")), ["100", "150", "200", "300"]);
  assert.deepEqual(await texts(tab.locator(".heatmap-row > .axis-head")), ["25", "50", "75"]);
  assert.equal(
    await tab.locator(".heatmap").evaluate((grid) => getComputedStyle(grid).gridTemplateColumns.split(" ").length),
    5,
  );
  assert.deepEqual(await texts(cells), [
    "-$1,500", "-$400", "$250", "$900",
    "$0", "$1,200", "$3,000", "$3,000",
    "-$3,000", "$600", "$1,800", "$2,400",
  ]);
  const colours = await backgrounds(cells);
  assert.equal(colours[6], GOOD);
  assert.equal(colours[7], GOOD);
  assert.equal(colours[8], BAD);
  assert.equal(colours[4], BASE);
  assert.equal(colours[0], "rgb(114, 49, 39)", "half way to the bad colour");
  assert.equal(await tab.locator(".cell.best").count(), 1);
  assert.equal(await cells.nth(6).getAttribute("class"), "cell best", "the earlier of two equal runs");
  assert.deepEqual(await texts(tab.locator(".legend .muted")), ["-$3,000", "$3,000", "Total P&L"]);
  assert.equal(await tab.locator(".block > .toolbar .muted").innerText(), "12 runs");

  // The detail box follows the pointer and falls back to the best run.
  const detail = tab.locator(".detail");
  const best_detail = "profit target % 50 · stop loss % 200\n20 trades · 65% wins · $3,000 P&L · 3.0% CAGR · 3.0% max DD · 2.20 PF";
  assert.equal(await detail.innerText(), best_detail);
  await cells.nth(3).hover();
  assert.equal(await detail.locator("strong").innerText(), "profit target % 25 · stop loss % 300");
  assert.match(await detail.locator(".muted").innerText(), /· no losses$/);
  await page.screenshot({ path: screenshot_path("sweeps-heatmap"), fullPage: true });
  await tab.locator(".strip-title").hover();
  assert.equal(await detail.innerText(), best_detail);

  // Another metric recolours the grid and moves the outline.
  await tab.locator('select[aria-label="metric"]').selectOption({ label: "Max drawdown" });
  await tab.locator(".legend .muted").getByText("Max drawdown").waitFor();
  assert.deepEqual(await texts(cells), [
    "10.0%", "8.0%", "6.0%", "4.0%",
    "5.0%", "1.5%", "3.0%", "3.5%",
    "15.0%", "1.5%", "2.0%", "2.5%",
  ]);
  const recoloured = await backgrounds(cells);
  assert.equal(recoloured[5], BASE);
  assert.equal(recoloured[9], BASE);
  assert.equal(recoloured[8], BAD);
  assert.notEqual(recoloured[6], GOOD);
  assert.equal(await cells.nth(5).getAttribute("class"), "cell best");
  assert.equal(await tab.locator(".cell.best").count(), 1);
  assert.deepEqual(await texts(tab.locator(".legend .muted")), ["1.5%", "15.0%", "Max drawdown"]);
  assert.match(
    await tab.locator(".legend-ramp").evaluate((ramp) => getComputedStyle(ramp).backgroundImage),
    /^linear-gradient\(to right, rgb\(26, 23, 18\), rgb\(201, 74, 59\)\)$/,
  );

  await tab.locator('select[aria-label="metric"]').selectOption({ label: "Profit factor" });
  await cells.nth(3).getByText("—").waitFor();
  assert.equal((await backgrounds(cells))[3], BASE, "a run without a value keeps the base colour");

  // The table view of the same result.
  await tab.locator(".block > .toolbar .toggle", { hasText: "Table" }).click();
  assert.equal(await tab.locator(".heatmap").count(), 0);
  assert.deepEqual(await texts(tab.locator("thead th")), [
    "profit target %", "stop loss %", "Trades", "Win rate", "Total P&L", "CAGR", "Max DD", "Peak margin", "Profit factor",
  ]);
  const rows = tab.locator("tbody tr");
  assert.equal(await rows.count(), 12);
  assert.deepEqual(await texts(rows.nth(8).locator("td")), [
    "75", "100", "20", "65%", "-$3,000", "-3.0%", "15.0%", "$5,000", "0.40",
  ]);
  assert.equal(await rows.nth(8).locator("td").nth(4).getAttribute("class"), "num neg");
  assert.equal(await rows.nth(3).locator("td").nth(8).innerText(), "—");
  assert.equal(await tab.locator(".detail strong").innerText(), "profit target % 50 · stop loss % 200");
  await page.screenshot({ path: screenshot_path("sweeps-table"), fullPage: true });
  await tab.locator(".block > .toolbar .toggle", { hasText: "Heatmap" }).click();
  assert.equal(await tab.locator(".heatmap .cell").count(), 12);
  assert.deepEqual(await problems(), []);
});

test("a sweep over the limit cannot be started and says why", async () => {
  const { tab, problems } = await open_sweeps();
  const button = tab.locator(".strip .run");
  await button.getByText("Run 12 combinations").waitFor();
  const values = (n) => Array.from({ length: n }, (_, i) => i + 1).join(", ");
  const inputs = tab.locator(".axis-values");
  await inputs.nth(0).fill(values(100));
  await inputs.nth(1).fill(values(101));
  await button.getByText("Run 10,100 combinations").waitFor();
  assert.equal(await button.isDisabled(), true);
  assert.equal(
    await tab.locator(".block p.error").innerText(),
    "10,100 combinations is over the 10,000 limit. Remove values or an axis to run the sweep.",
  );
  await inputs.nth(1).fill(values(100));
  await button.getByText("Run 10,000 combinations").waitFor();
  assert.equal(await button.isEnabled(), true);
  assert.equal(await tab.locator(".block p.error").count(), 0);
  assert.deepEqual(await problems(), []);
});

test("the axis editor checks every row and keeps rules apart", async () => {
  const { tab, problems } = await open_sweeps();
  const button = tab.locator(".strip .run");
  await button.getByText("Run 12 combinations").waitFor();
  const items = tab.locator(".axis-item");
  const errors = tab.locator(".axis-error");

  await items.nth(0).locator(".axis-values").fill("abc, 0, off");
  assert.deepEqual(await texts(errors), ["cannot read abc, 0, use numbers above 0, or off"]);
  assert.equal(await button.isDisabled(), true);
  assert.equal(await button.innerText(), "Run 8 combinations", "unreadable pieces are not counted");
  await items.nth(0).locator(".axis-values").fill("25, 50, off");
  assert.equal(await errors.count(), 0);
  assert.equal(await button.innerText(), "Run 12 combinations");

  // A rule taken by another axis is not offered.
  const second_kind = items.nth(1).locator('select[aria-label="rule of axis 2"]');
  assert.equal(await second_kind.locator('option[value="profit_target_pct"]').isDisabled(), true);
  assert.equal(await second_kind.locator('option[value="entry_dte"]').isDisabled(), false);
  await second_kind.selectOption("leg_strike");
  assert.equal(await errors.count(), 0);
  assert.equal(await button.innerText(), "Run 12 combinations");
  assert.equal(await items.nth(1).locator('select[aria-label="leg of axis 2"]').inputValue(), "0");

  // "Add axis" appends the first free kind until every kind is used: four legs give four leg strikes.
  const add = tab.locator(".block-head .toggle", { hasText: "Add axis" });
  await add.click();
  assert.equal(await items.nth(2).locator("select").inputValue(), "entry_dte");
  assert.equal(await items.nth(2).locator(".axis-values").getAttribute("placeholder"), "0, 1, 7");
  assert.deepEqual(await texts(errors), ["enter at least one value"]);
  while (await add.isEnabled()) await add.click();
  assert.equal(await items.count(), 13);
  const legs = await tab
    .locator('select[aria-label^="leg of axis"]')
    .evaluateAll((all) => all.map((select) => select.value));
  assert.deepEqual(legs, ["0", "1", "2", "3"]);
  const leg_options = tab.locator('select[aria-label="leg of axis 2"] option');
  assert.deepEqual(await texts(leg_options), ["leg 1", "leg 2", "leg 3", "leg 4"]);
  assert.deepEqual(
    await leg_options.evaluateAll((all) => all.map((option) => option.disabled)),
    [false, true, true, true],
  );

  // Removing every axis leaves the note and the plain caption.
  while ((await items.count()) > 0) await items.first().locator(".toggle", { hasText: "Remove" }).click();
  await tab.getByText("Add an axis to start a sweep.").waitFor();
  assert.equal(await button.innerText(), "Run sweep");
  assert.equal(await button.isDisabled(), true);
  assert.deepEqual(await problems(), []);
});

test("of two axes on one rule only the later one is told", async () => {
  const axes = [
    { axis: "stop_loss_pct", values: [100] },
    { axis: "leg_strike", leg: 1, values: [0.1] },
    { axis: "stop_loss_pct", values: [200, null] },
    { axis: "leg_strike", leg: 1, values: [0.2] },
  ];
  const { tab, problems } = await open_sweeps({ default_sweep: [ok({ base: DEFAULT_STRATEGY, axes })] });
  const items = tab.locator(".axis-item");
  await items.nth(3).waitFor();
  assert.equal(await items.nth(2).locator(".axis-values").inputValue(), "200, off");
  const errors_of = () =>
    items.evaluateAll((all) => all.map((item) => item.querySelector(".axis-error")?.textContent ?? null));
  assert.deepEqual(await errors_of(), [null, null, "axis 1 already sweeps this rule", "axis 2 already sweeps this rule"]);
  const button = tab.locator(".strip .run");
  assert.equal(await button.isDisabled(), true);
  await items.nth(0).locator(".toggle", { hasText: "Remove" }).click();
  assert.deepEqual(await errors_of(), [null, null, "axis 1 already sweeps this rule"]);
  await items.nth(2).locator('select[aria-label="leg of axis 3"]').selectOption("2");
  assert.deepEqual(await errors_of(), [null, null, null]);
  assert.equal(await button.innerText(), "Run 2 combinations");
  assert.equal(await button.isEnabled(), true);
  assert.deepEqual(await problems(), []);
});

test("on a loaded chain: runs there, shows failures and keeps the last result", async () => {
  const refused = { error: "sweep", detail: { error: "leg_out_of_range", detail: 4 } };
  const { page, tab, problems } = await open_sweeps(
    {
      loaded_chain: [ok(CHAIN)],
      run_loaded_sweep: [ok(ONE_AXIS_RESULT), { ok: false, val: refused }],
    },
    ["run_loaded_sweep"],
  );
  const button = tab.locator(".strip .run");
  await button.getByText("Run 12 combinations").waitFor();
  await tab.locator(".fact", { hasText: "Root" }).waitFor();

  await button.click();
  assert.equal(await button.innerText(), "Running…");
  assert.equal(await button.isDisabled(), true);
  await page.evaluate(() => window.__stub.release("run_loaded_sweep"));
  await tab.locator("tbody tr").first().waitFor();
  const [call] = await calls_of(page, "run_loaded_sweep");
  assert.deepEqual(Object.keys(call.args), ["sweep"]);
  assert.equal(call.args.sweep.base.underlying, "SPX", "the SYNTH placeholder follows the chain");
  assert.equal((await calls_of(page, "run_synthetic_sweep")).length, 0);

  // One axis: the table, and no toggle.
  assert.equal(await tab.locator(".heatmap").count(), 0);
  assert.equal(await tab.locator(".block > .toolbar .toggle").count(), 0);
  assert.equal(await tab.locator(".block > .toolbar .muted").innerText(), "2 runs");
  assert.deepEqual(await texts(tab.locator("tbody tr").nth(1).locator("td")), [
    "1", "20", "65%", "-$250", "-0.3%", "4.0%", "$5,000", "—",
  ]);
  assert.equal(await tab.locator(".detail strong").innerText(), "entry DTE 0");

  await button.click();
  await page.evaluate(() => window.__stub.release("run_loaded_sweep"));
  await tab.locator(":scope .panel > .error").getByText("The strategy has no leg 5.").waitFor();
  assert.equal(await tab.locator("tbody tr").count(), 2, "the previous result stays");
  assert.equal(await button.innerText(), "Run 12 combinations");
  assert.deepEqual(await problems(), []);
});

test("Export grid sends the result and shows where it went", async () => {
  const { page, tab, problems } = await open_sweeps({
    run_synthetic_sweep: [ok(SWEEP_RESULT)],
    export_sweep_csv: [ok("/home/user/sweep.csv"), { ok: false, val: { error: "save", detail: "disk full" } }],
  });
  await tab.locator(".strip .run").getByText("Run 12 combinations").click();
  const exports = tab.locator(".exports");
  await exports.getByText("Export grid").click();
  await exports.getByText("Saved to /home/user/sweep.csv").waitFor();
  const [call] = await calls_of(page, "export_sweep_csv");
  assert.deepEqual(call.args, { result: SWEEP_RESULT });
  await exports.getByText("Export grid").click();
  await exports.locator(".error").getByText("Could not save the file (disk full).").waitFor();
  assert.deepEqual(await problems(), []);
});

test("failed opening calls: the error line, and no strategy to run", async () => {
  const { tab, problems } = await open_sweeps({
    default_sweep: [{ ok: false, val: { error: "internal", detail: "no default" } }],
    default_strategy: [{ ok: false, val: { error: "internal", detail: "no strategy" } }],
  });
  await tab.locator(":scope .panel > .error").getByText("Internal error (no default).").waitFor();
  const button = tab.locator(".strip .run");
  assert.equal(await button.innerText(), "Run sweep");
  assert.equal(await tab.locator(".strip-title").innerText(), "No strategy");
  await tab.locator(".block-head .toggle", { hasText: "Add axis" }).click();
  await tab.locator(".axis-values").fill("1, 2");
  await button.getByText("Run 2 combinations").waitFor();
  assert.equal(await button.isDisabled(), true);
  assert.equal(await tab.locator('.axis-item select option[value="leg_strike"]').isDisabled(), true, "no legs to sweep");
  assert.deepEqual(await problems(), []);
});

// A result of side × side runs on two axes, every run with its own P&L.
function square_result(side) {
  const labels = Array.from({ length: side }, (_, i) => String(i + 1));
  const [run] = SWEEP_RESULT.runs;
  return {
    axis_labels: ["entry DTE", "contracts"],
    axis_values: [labels, labels],
    runs: Array.from({ length: side * side }, (_, index) => ({
      indices: [Math.floor(index / side), index % side],
      stats: { ...run.stats, total_pnl: (index % 7) * 100 - 300 + index / 100 },
    })),
  };
}

// Milliseconds per pointed-at cell until the detail box shows its run, over rounds cells.
function time_pointing(page, rounds) {
  return page.evaluate(async (rounds) => {
    const cells = document.querySelectorAll('section[aria-label="Sweeps"] .heatmap .cell');
    const detail = () => document.querySelector('section[aria-label="Sweeps"] .detail strong').textContent;
    const start = performance.now();
    for (let round = 0; round < rounds; round += 1) {
      const cell = cells[(round * 7919) % cells.length];
      const before = detail();
      cell.dispatchEvent(new MouseEvent("mouseenter"));
      while (detail() === before) await new Promise((resolve) => setTimeout(resolve));
      cell.dispatchEvent(new MouseEvent("mouseleave"));
    }
    return (performance.now() - start) / rounds;
  }, rounds);
}

test("a 100 x 100 grid draws every cell, and pointing costs what it costs on a small grid", async (t) => {
  const { page, tab, problems } = await open_sweeps({
    run_synthetic_sweep: [ok(square_result(100)), ok(square_result(4))],
  });
  const button = tab.locator(".strip .run");
  await button.getByText("Run 12 combinations").click();
  const cells = tab.locator(".heatmap .cell");
  await cells.nth(9999).waitFor();
  assert.equal(await cells.count(), 10_000);
  await cells.nth(9999).hover();
  assert.equal(await tab.locator(".detail strong").innerText(), "entry DTE 100 · contracts 100");
  const large = await time_pointing(page, 40);

  await button.click();
  await page.waitForFunction(() => document.querySelectorAll('section[aria-label="Sweeps"] .heatmap .cell').length === 16);
  const small = await time_pointing(page, 40);
  t.diagnostic(
    `pointing at a cell: ${large.toFixed(2)} ms on 10,000 cells, ${small.toFixed(2)} ms on 16 ` +
      `(ratio ${(large / small).toFixed(2)})`,
  );
  assert.deepEqual(await problems(), []);
});
