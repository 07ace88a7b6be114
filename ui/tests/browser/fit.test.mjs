// What fits where at the three window sizes a trader uses: the stat cards' figures, the strips
// while a command runs, and the selects' captions.
import assert from "node:assert/strict";
import { test } from "node:test";
import { CHAIN, DEFAULT_STRATEGY, start_answers } from "./support/answers.mjs";
import { backtest_result } from "./support/backtest_result.mjs";
import { screenshot_path } from "./support/browser.mjs";
import { stub_pages } from "./support/stub_pages.mjs";
import { DEFAULT_SWEEP, SWEEP_RESULT } from "./support/sweep_answers.mjs";

const open_with = stub_pages();

const ok = (val) => ({ ok: true, val });

const money = (amount) => new Intl.NumberFormat("en-US", { style: "currency", currency: "USD" }).format(amount);

const SIZES = [
  { width: 1024, height: 700 },
  { width: 1280, height: 800 },
  { width: 1920, height: 1080 },
];

// A result whose statistics are the given ones over a short curve and a few trades.
function with_stats(stats, shape = { points: 60, trade_count: 12 }) {
  const result = backtest_result(shape);
  return { ...result, stats: { ...result.stats, ...stats } };
}

// The figures of runs on the generated market: the default strategy on $100k, the same on $1m with
// 20 contracts; a run without trades; and a result of ten-digit amounts.
const RESULTS = [
  [
    "$100k",
    with_stats({
      total_pnl: -1_236.4,
      final_equity: 98_763.6,
      max_drawdown: 1_779.59,
      max_drawdown_pct: 1.78,
      win_rate: 81.3,
      avg_win: 58.12,
      avg_loss: 576.49,
      max_margin_used: 9_800,
      max_margin_pct: 9.8,
      cagr: -4.87,
    }),
  ],
  [
    "$1m with 20 contracts",
    with_stats({
      total_pnl: -24_728.04,
      final_equity: 975_271.96,
      max_drawdown: 35_591.86,
      max_drawdown_pct: 3.56,
      win_rate: 81.3,
      avg_win: 1_162.43,
      avg_loss: 11_529.39,
      max_margin_used: 147_345.48,
      max_margin_pct: 14.7,
      cagr: -9.72,
    }),
  ],
  [
    "no trades",
    with_stats(
      {
        trades: 0,
        wins: 0,
        losses: 0,
        win_rate: 0,
        total_pnl: 0,
        final_equity: 100_000,
        avg_win: 0,
        avg_loss: 0,
        profit_factor: null,
        max_drawdown: 0,
        max_drawdown_pct: 0,
        cagr: 0,
        max_margin_used: 0,
        max_margin_pct: 0,
        skipped_entries: 0,
      },
      { points: 40, trade_count: 0 },
    ),
  ],
  [
    "ten digits",
    with_stats({
      total_pnl: -1_234_567_890.12,
      final_equity: 8_765_432_109.88,
      max_drawdown: 1_234_567_890.12,
      max_drawdown_pct: 12.35,
      win_rate: 100,
      avg_win: 1_234_567_890.12,
      avg_loss: 1_234_567_890.12,
      profit_factor: 1_234_567.89,
      max_margin_used: 9_876_543_210.98,
      max_margin_pct: 1_234.5,
      cagr: -1_234.56,
    }),
  ],
];

// Each card's figure: its text, whether it overflows or leaves its card, its size, and the width
// it would take at 25px, measured on a copy in the same card.
const measure_cards = (tab) =>
  tab.locator(".stats .stat").evaluateAll((cards) =>
    cards.map((card) => {
      const figure = card.querySelector("strong");
      const copy = figure.cloneNode(true);
      Object.assign(copy.style, { position: "absolute", visibility: "hidden", fontSize: "25px" });
      card.append(copy);
      const natural = copy.getBoundingClientRect().width;
      copy.remove();
      const box = figure.getBoundingClientRect();
      const outer = card.getBoundingClientRect();
      return {
        text: figure.textContent,
        overflows: figure.scrollWidth > figure.clientWidth,
        inside: box.left >= outer.left && box.right <= outer.right && box.top >= outer.top && box.bottom <= outer.bottom,
        size: parseFloat(getComputedStyle(figure).fontSize),
        width: box.width,
        room: figure.clientWidth,
        natural,
      };
    }),
  );

// The grid's columns: as many of at least 158 as fit its width, all of one width.
const grid_columns = (tab) =>
  tab.locator(".stats").evaluate((grid) => ({
    widths: getComputedStyle(grid).gridTemplateColumns.split(" ").map(parseFloat),
    room: grid.clientWidth,
  }));

test("every card figure fits its card at 1024, 1280 and 1920 wide, at 25px whenever that fits", async () => {
  for (const size of SIZES) {
    const answers = start_answers({ run_synthetic_backtest: RESULTS.map(([, result]) => ok(result)) });
    const { page, problems } = await open_with({ answers });
    await page.setViewportSize(size);
    await page.locator(".tabs .tab", { hasText: "Backtests" }).click();
    const tab = page.locator('section[aria-label="Backtests"]');
    await page.evaluate(() => document.fonts.ready);
    for (const [name, result] of RESULTS) {
      await tab.getByRole("button", { name: "Run backtest" }).click();
      await tab.locator(".stat strong").first().getByText(money(result.stats.total_pnl), { exact: true }).waitFor();
      const where = `${name} at ${size.width}`;
      for (const card of await measure_cards(tab)) {
        assert.equal(card.overflows, false, `${card.text} overflows, ${where}`);
        assert.equal(card.inside, true, `${card.text} leaves its card, ${where}`);
        if (card.natural <= card.room) {
          assert.equal(card.size, 25, `${card.text} fits at 25px, ${where}`);
        } else {
          assert.ok(card.size < 25, `${card.text} is smaller, ${where}`);
          assert.ok(card.width >= card.room - 2, `${card.text} steps down no further than it must, ${where}`);
        }
      }
      const columns = await grid_columns(tab);
      assert.equal(columns.widths.length, Math.floor(columns.room / 158), where);
      assert.ok(Math.max(...columns.widths) - Math.min(...columns.widths) < 0.5, `columns of one width, ${where}`);
      if (name === "$1m with 20 contracts" || name === "ten digits") {
        await page.screenshot({ path: screenshot_path(`fit-cards-${name.replaceAll(/\W+/g, "-")}-${size.width}`) });
      }
    }
    assert.deepEqual(await problems(), []);
  }
});

// The strip's head and its action buttons: a height and where each button stands and how tall.
const strip_shape = (tab) =>
  tab.locator(".strip-head").evaluate((head) => ({
    head: head.getBoundingClientRect().height,
    buttons: [...head.querySelectorAll(":scope > .run, :scope > .toolbar > *")].map((button) => {
      const box = button.getBoundingClientRect();
      return { top: box.top, right: box.right, height: box.height };
    }),
  }));
const below_strip = (tab) => tab.locator(".strip + *").evaluate((element) => element.getBoundingClientRect().top);

test("at 1024x700 no strip wraps or moves while its command runs", async () => {
  const answers = start_answers({
    loaded_chain: [ok(CHAIN)],
    detect_terminal: [ok("v3")],
    load_chain: [ok(CHAIN)],
    cancel_load: [ok(null)],
    run_loaded_backtest: [ok(with_stats({}))],
    default_sweep: [ok(DEFAULT_SWEEP)],
    run_loaded_sweep: [ok(SWEEP_RESULT)],
  });
  const held = ["load_chain", "run_loaded_backtest", "run_loaded_sweep"];
  const { page, problems } = await open_with({ answers, held });
  await page.setViewportSize(SIZES[0]);
  await page.evaluate(() => document.fonts.ready);
  const cases = [
    ["Backtests", "Run backtest", "run_loaded_backtest", []],
    ["Sweeps", "Run 12 combinations", "run_loaded_sweep", []],
    ["Data", "Load chain", "load_chain", ["Cancel"]],
  ];
  for (const [name, caption, command, also_pressed] of cases) {
    await page.locator(".tabs .tab", { hasText: name }).click();
    const tab = page.locator(`section[aria-label="${name}"]`);
    await tab.getByText("Theta Terminal v3 answering on port 25503").or(tab.locator(".strip-title")).first().waitFor();
    const before = await strip_shape(tab);
    const below = await below_strip(tab);
    await tab.locator(".strip-head").getByRole("button", { name: caption }).click();
    const running = [await strip_shape(tab)];
    for (const other of also_pressed) {
      await tab.locator(".strip-head").getByRole("button", { name: other }).click();
      running.push(await strip_shape(tab));
    }
    // The progress line is the only thing the Data strip gains while it loads.
    const line = await tab.locator(".strip .load").evaluateAll((lines) => lines[0]?.getBoundingClientRect().height ?? 0);
    assert.equal(await below_strip(tab), below + line, `${name}: what follows the strip moves by the progress line alone`);
    if (name === "Data") await page.screenshot({ path: screenshot_path("fit-data-stopping-1024") });
    await page.evaluate((command) => window.__stub.release(command), command);
    await tab.locator(".strip-head").getByRole("button", { name: caption }).and(page.locator(":not([aria-disabled])")).waitFor();
    for (const [index, shape] of [...running, await strip_shape(tab)].entries()) {
      assert.deepEqual(shape, before, `${name}: the strip keeps its shape (${index})`);
    }
    for (const button of before.buttons) assert.ok(button.height < 40, `${name}: every button on one line`);
  }
  assert.deepEqual(await problems(), []);
});

// Every select of every tab, each option's caption against the room inside the select.
const clipped_options = (scope) =>
  scope.locator("select").evaluateAll((selects) => {
    const context = document.createElement("canvas").getContext("2d");
    return selects.flatMap((select) => {
      const style = getComputedStyle(select);
      context.font = `${style.fontWeight} ${style.fontSize} ${style.fontFamily}`;
      const room = select.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
      return [...select.options]
        .filter((option) => context.measureText(option.text).width > room + 0.5)
        .map((option) => option.text);
    });
  });

test("selects show their whole captions at 1024, 1280 and 1920 wide", async () => {
  for (const size of SIZES) {
    const answers = start_answers({
      default_sweep: [ok(DEFAULT_SWEEP)],
      run_synthetic_backtest: [ok(with_stats({}))],
      run_synthetic_sweep: [ok(SWEEP_RESULT)],
      saved_strategies: [ok([DEFAULT_STRATEGY])],
    });
    const { page, problems } = await open_with({ answers });
    await page.setViewportSize(size);
    await page.evaluate(() => document.fonts.ready);
    const strategies = page.locator('section[aria-label="Strategies"]');
    await strategies.locator(".strip-title").waitFor();
    // The longest captions chosen where a choice changes what a select shows.
    await strategies.locator("table.legs tbody tr").first().locator("select").nth(2).selectOption("offset_pct");
    await strategies.locator("label.field", { hasText: "Frequency" }).locator("select").selectOption("on_exit");
    await page.locator(".tabs .tab", { hasText: "Backtests" }).click();
    await page.getByRole("button", { name: "Run backtest" }).click();
    await page.locator(".stats").waitFor();
    await page.locator(".tabs .tab", { hasText: "Sweeps" }).click();
    await page.getByRole("button", { name: "Run 12 combinations" }).click();
    await page.locator(".heatmap").waitFor();
    await page.locator(".tabs .tab", { hasText: "Strategies" }).click();
    // Hidden tabs lay nothing out: each is measured while it shows.
    const clipped = [];
    for (const name of ["Strategies", "Backtests", "Sweeps", "Data"]) {
      await page.locator(".tabs .tab", { hasText: name }).click();
      clipped.push(...(await clipped_options(page.locator(`section[aria-label="${name}"]`))));
    }
    assert.deepEqual(clipped, [], `at ${size.width}`);
    await page.locator(".tabs .tab", { hasText: "Strategies" }).click();
    await page.screenshot({ path: screenshot_path(`fit-strategies-${size.width}`), fullPage: true });
    assert.deepEqual(await problems(), []);
  }
});
