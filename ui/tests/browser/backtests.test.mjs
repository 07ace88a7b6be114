// The Backtests tab against a scripted bridge: a run, its figures, every view, the trades, the
// exports and a refused run.
import assert from "node:assert/strict";
import { test } from "node:test";
import { CHAIN, DEFAULT_STRATEGY, start_answers } from "./support/answers.mjs";
import { backtest_result } from "./support/backtest_result.mjs";
import { screenshot_path } from "./support/browser.mjs";
import { stub_pages } from "./support/stub_pages.mjs";

const open_stubbed = stub_pages();

async function open_with(stub) {
  const opened = await open_stubbed(stub);
  await opened.page.locator(".tabs .tab", { hasText: "Backtests" }).click();
  const tab = opened.page.locator('section[aria-label="Backtests"]');
  await tab.locator(".strip-title").getByText(DEFAULT_STRATEGY.name).waitFor();
  return { ...opened, tab };
}

const ok = (val) => ({ ok: true, val });
const texts = (locator) => locator.evaluateAll((all) => all.map((element) => element.textContent));
const calls_of = (page, cmd) =>
  page.evaluate((cmd) => window.__stub.calls.filter((call) => call.cmd === cmd), cmd);

const RESULT = backtest_result();

test("a synthetic run: figures, every view, trades and the skipped note", async () => {
  const { page, tab, problems } = await open_with({
    answers: start_answers({ run_synthetic_backtest: [ok(RESULT)] }),
  });
  assert.equal(
    await tab.locator(".note").innerText(),
    "No chain is loaded, so a run uses a generated one. Load real history under Data.",
  );
  assert.deepEqual(await texts(tab.locator(".strip > .facts .fact")), [
    "UnderlyingSYNTH",
    "Legs4",
    "DTE0",
    "Entrydaily, 09:35 ET",
    "Sizing1 contract",
    "Max open1",
  ]);

  await tab.getByRole("button", { name: "Run backtest" }).click();
  await tab.locator(".stats .stat").first().waitFor();
  assert.deepEqual(
    (await calls_of(page, "run_synthetic_backtest")).map((call) => call.args),
    [{ req: { spec: DEFAULT_STRATEGY } }],
  );
  assert.deepEqual(await texts(tab.locator(".stat .muted")), [
    "Total P&L",
    "CAGR",
    "Max drawdown",
    "Win rate",
    "Profit factor",
    "Avg win",
    "Avg loss",
    "Peak margin",
  ]);
  assert.equal(await tab.locator(".stat strong").nth(2).innerText(), "-$4,321.50");
  assert.equal(await tab.locator(".stat strong").nth(2).getAttribute("class"), "neg");
  assert.equal(await tab.locator(".stat .sub").nth(7).innerText(), "9.8% of account");

  // The equity curve: gradient, grid, area, line, quarter labels, in that order.
  const equity = tab.locator('svg.curve[aria-label="Equity curve"]');
  assert.equal(await equity.getAttribute("viewBox"), "0 0 1320 280");
  assert.deepEqual(
    await equity.evaluate((svg) =>
      [...svg.querySelectorAll("defs, path, g > line.grid")]
        .map((e) => e.getAttribute("class") ?? e.tagName)
        .slice(0, 2),
    ),
    ["defs", "grid"],
  );
  assert.match(await equity.locator("path.equity").getAttribute("d"), /^M58\.0,[\d.]+ L/);
  assert.match(await equity.locator("path.equity-area").getAttribute("d"), / L1308\.0,254 L58\.0,254 Z$/);
  assert.equal(await equity.locator("text.tick[text-anchor=end]").count(), 7);
  const quarters = await texts(equity.locator("text.tick[text-anchor=middle]"));
  assert.equal(quarters[0], "Jan '22");
  assert.ok(quarters.length <= 12);
  await page.screenshot({ path: screenshot_path("backtests-equity"), fullPage: true });

  const view = tab.locator(".block-head select");
  const heading = tab.locator(".block-head h2").first();
  const shown_views = [];
  for (const [value, caption, shape] of [
    ["drawdown", "Drawdown", 'svg.curve[aria-label="Drawdown"] path.underwater-edge'],
    ["monthly", "Monthly returns", ".months .month:not(.empty)"],
    ["distribution", "P&L distribution", 'svg.curve[aria-label="P&L distribution"] rect.bar'],
    ["exits", "Exit reasons", ".breakdown .breakdown-row"],
  ]) {
    await view.selectOption(value);
    await tab.locator(shape).first().waitFor();
    assert.equal(await heading.innerText(), caption);
    shown_views.push(caption);
    await page.screenshot({ path: screenshot_path(`backtests-${value}`), fullPage: true });
  }
  assert.equal(shown_views.length, 4);
  assert.equal(await tab.locator("rect.bar").count(), 0, "one view at a time");
  assert.deepEqual(await texts(tab.locator(".breakdown-label")), [
    "profit target",
    "stop loss",
    "time exit",
    "expiry",
    "DTE exit",
  ]);
  await view.selectOption("distribution");
  assert.equal(await tab.locator("rect.bar").count(), 28);
  assert.equal(await tab.locator("line.baseline").count(), 1);
  assert.ok((await texts(tab.locator("svg text.tick"))).includes("break even"));

  // The trades: 300 rows until all are asked for; a same-day exit shows only the time.
  const trades = tab.locator(".block", { has: page.locator("h2", { hasText: "Trades" }) });
  assert.equal(await trades.locator("h2").innerText(), "Trades (420)");
  assert.equal(await trades.locator("tbody tr").count(), 300);
  const first = await trades.locator("tbody tr").first().locator("td").allInnerTexts();
  assert.equal(first[0], "1");
  assert.match(first[1], /^2022-01-08 09:35$/);
  assert.match(first[2], /^2022-01-09 15:30:00$/);
  assert.match((await trades.locator("tbody tr").nth(1).locator("td").allInnerTexts())[2], /^15:31:01$/);
  assert.equal(
    await trades.locator(".note").innerText(),
    "2 entries were skipped because the account could not carry the position when the rules called for it.",
  );
  await trades.getByRole("button", { name: "Show all 420 trades" }).click();
  assert.equal(await trades.locator("tbody tr").count(), 420);
  assert.equal(await trades.getByRole("button", { name: /^Show all/ }).count(), 0);
  assert.deepEqual(await problems(), []);
});

test("a refused run shows its sentence and keeps the previous result", async () => {
  const { page, tab, problems } = await open_with({
    answers: start_answers({
      run_synthetic_backtest: [ok(RESULT), { ok: false, val: { error: "no_legs" } }],
    }),
    held: ["run_synthetic_backtest"],
  });
  const run = tab.locator(".strip-head button.run");
  await run.click();
  assert.equal(await run.innerText(), "Running…");
  assert.equal(await run.isDisabled(), true);
  await page.evaluate(() => window.__stub.release("run_synthetic_backtest"));
  await tab.locator(".stats").waitFor();
  assert.equal(await run.innerText(), "Run backtest");

  await tab.locator(".block-head select").selectOption("monthly");
  await run.click();
  await page.evaluate(() => window.__stub.release("run_synthetic_backtest"));
  await tab.locator(":scope .panel > .error").getByText("No legs.").waitFor();
  assert.equal(await tab.locator(".stats .stat").count(), 8, "the previous result stays");
  assert.equal(await tab.locator(".block-head h2").first().innerText(), "Monthly returns");
  assert.equal(await run.isEnabled(), true);
  assert.deepEqual(await problems(), []);
});

test("a run with a chain goes to the loaded chain; a result without trades", async () => {
  const empty = backtest_result({ points: 1, trade_count: 0 });
  empty.stats = { ...empty.stats, skipped_entries: 0, max_drawdown: 0, max_drawdown_pct: 0 };
  const { page, tab, problems } = await open_with({
    answers: start_answers({ loaded_chain: [ok(CHAIN)], run_loaded_backtest: [ok(empty)] }),
  });
  await tab.getByText("Run the strategy to see how it would have traded this window.").waitFor();
  await tab.getByRole("button", { name: "Run backtest" }).click();
  await tab.locator(".stats").waitFor();
  const [call] = await calls_of(page, "run_loaded_backtest");
  assert.deepEqual(Object.keys(call.args), ["spec"]);
  assert.equal(call.args.spec.underlying, "SPX", "the SYNTH placeholder names the chain");

  assert.equal(await tab.locator("h2", { hasText: "Trades" }).innerText(), "Trades (0)");
  assert.equal(await tab.locator("tbody tr").count(), 0);
  const values = await texts(tab.locator(".stat strong"));
  assert.deepEqual([values[4], values[5], values[6]], ["—", "—", "—"]);
  assert.equal(await tab.getByText("no losses").count(), 0);
  for (const value of ["equity", "drawdown", "monthly", "distribution", "exits"]) {
    await tab.locator(".block-head select").selectOption(value);
    const block = tab.locator(".block").first();
    assert.equal(await block.locator("svg, .months, .breakdown").count(), 0, `${value} draws nothing`);
  }
  assert.equal(await tab.locator(".note").count(), 0, "no skipped-entries note");
  assert.deepEqual(await problems(), []);
});

test("each export sends its kind with the result and shows where it went", async () => {
  const { page, tab, problems } = await open_with({
    answers: start_answers({
      run_synthetic_backtest: [ok(RESULT)],
      export_backtest_csv: [
        ok("/tmp/out/trades.csv"),
        ok(null),
        { ok: false, val: { detail: "disk full", error: "save" } },
      ],
    }),
  });
  await tab.getByRole("button", { name: "Run backtest" }).click();
  const exports = tab.locator(".exports");
  await exports.waitFor();
  await exports.getByRole("button", { name: "Export trades" }).click();
  await exports.getByText("Saved to /tmp/out/trades.csv").waitFor();
  await exports.getByRole("button", { name: "Export equity" }).click();
  await page.waitForFunction(() => !document.querySelector('section[aria-label="Backtests"] .exports .path'));
  await exports.getByRole("button", { name: "Export stats" }).click();
  await exports.locator(".error").getByText("Could not save the file (disk full).").waitFor();
  const calls = await calls_of(page, "export_backtest_csv");
  assert.deepEqual(
    calls.map((call) => call.args.kind),
    ["trades", "equity", "stats"],
  );
  assert.deepEqual(calls[0].args.result, RESULT);
  assert.deepEqual(await problems(), []);
});
