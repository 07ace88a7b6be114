// The keyboard focus: a button that acts keeps it while its command runs and after it answers; a
// button that goes away hands it to its neighbour; every focus ring is whole.
import assert from "node:assert/strict";
import { test } from "node:test";
import { DEFAULT_STRATEGY, start_answers } from "./support/answers.mjs";
import { backtest_result } from "./support/backtest_result.mjs";
import { screenshot_path } from "./support/browser.mjs";
import { LOADED_WEEK, SPXW_1, SPY_5, WEEKEND_ONLY } from "./support/data_answers.mjs";
import { stub_pages } from "./support/stub_pages.mjs";
import { DEFAULT_SWEEP, SWEEP_RESULT } from "./support/sweep_answers.mjs";

const open_with = stub_pages();

const ok = (val) => ({ ok: true, val });
const RESULT = backtest_result({ points: 60, trade_count: 12 });
const KEY_SAVED = { databento_key_set: true, databento_serves_opra: true };
const NO_KEY = { databento_key_set: false, databento_serves_opra: false };

// What has the focus: a button by its accessible caption, an input by its label, or the body.
const focused = (page) =>
  page.evaluate(() => {
    const element = document.activeElement;
    if (element === null || element === document.body) return "body";
    return element.getAttribute("aria-label") ?? element.innerText.trim();
  });
const is_focused = (locator) => locator.evaluate((element) => element === document.activeElement);
const release = (page, command) => page.evaluate((command) => window.__stub.release(command), command);
const pending = (page, command) =>
  page.waitForFunction((command) => window.__stub.pending_count(command) > 0, command);

async function open_page_at(tab_name, answers, held) {
  const opened = await open_with({ answers: start_answers(answers), held });
  await opened.page.locator(".tabs .tab", { hasText: tab_name }).click();
  return { ...opened, tab: opened.page.locator(`section[aria-label="${tab_name}"]`) };
}

// Presses the button from the keyboard, then checks it keeps the focus while disabled and after
// the held command answers.
async function press_and_keep(page, button, command) {
  await button.focus();
  await page.keyboard.press("Enter");
  await pending(page, command);
  assert.equal(await button.isDisabled(), true, `${command}: disabled while it runs`);
  assert.equal(await is_focused(button), true, `${command}: focused while it runs`);
  await release(page, command);
  await page.waitForFunction((command) => window.__stub.pending_count(command) === 0, command);
  await button.and(page.locator(":not([aria-disabled])")).waitFor();
  assert.equal(await is_focused(button), true, `${command}: focused after it answers`);
}

test("the run buttons and Save keep the focus while their command runs and after", async () => {
  const held = ["run_synthetic_backtest", "run_synthetic_sweep", "save_strategy", "export_backtest_csv"];
  const answers = {
    default_sweep: [ok(DEFAULT_SWEEP)],
    run_synthetic_backtest: [ok(RESULT)],
    run_synthetic_sweep: [ok(SWEEP_RESULT)],
    save_strategy: [ok([DEFAULT_STRATEGY])],
    export_backtest_csv: [ok(null)],
  };
  const { page, problems } = await open_page_at("Strategies", answers, held);
  const section = (name) => page.locator(`section[aria-label="${name}"]`);
  const cases = [
    ["Strategies", () => section("Strategies").getByRole("button", { name: "Save strategy" }), "save_strategy"],
    ["Backtests", () => section("Backtests").locator(".strip-head .run"), "run_synthetic_backtest"],
    ["Backtests", () => section("Backtests").getByRole("button", { name: "Export trades" }), "export_backtest_csv"],
    ["Sweeps", () => section("Sweeps").locator(".strip-head .run"), "run_synthetic_sweep"],
  ];
  for (const [tab, button, command] of cases) {
    await page.locator(".tabs .tab", { hasText: tab }).click();
    await press_and_keep(page, button(), command);
  }
  assert.deepEqual(await problems(), []);
});

test("Load chain keeps the focus; Cancel keeps it until the load ends, then hands it to Load chain", async () => {
  const answers = { detect_terminal: [ok("v3")], load_chain: [ok(LOADED_WEEK)], cancel_load: [ok(null)] };
  const { page, tab, problems } = await open_page_at("Data", answers, ["load_chain", "detect_terminal"]);
  await release(page, "detect_terminal");
  await tab.getByText("Theta Terminal v3 answering on port 25503").waitFor();
  await press_and_keep(page, tab.getByRole("button", { name: "Check again" }), "detect_terminal");
  const load = tab.locator(".strip .run");
  await press_and_keep(page, load, "load_chain");

  await load.focus();
  await page.keyboard.press("Enter");
  await pending(page, "load_chain");
  await page.keyboard.press("Shift+Tab");
  assert.equal(await focused(page), "Cancel");
  await page.keyboard.press("Enter");
  assert.equal(await focused(page), "Stopping…");
  await page.screenshot({ path: screenshot_path("focus-stopping") });
  await release(page, "load_chain");
  await tab.locator(".strip .toggle").waitFor({ state: "detached" });
  assert.equal(await focused(page), "Load chain");
  assert.deepEqual(await problems(), []);
});

test("Remove hands the focus to the row now in its place, down to the last leg's disabled Remove", async () => {
  const { page, tab, problems } = await open_page_at("Strategies", {}, []);
  const rows = tab.locator("table.legs tbody tr");
  const remove = (row) => rows.nth(row).getByRole("button", { name: "Remove" });
  await remove(1).focus();
  await page.keyboard.press("Enter");
  assert.equal(await rows.count(), 3);
  assert.equal(await is_focused(remove(1)), true, "the row that moved up");
  await remove(2).focus();
  await page.keyboard.press("Enter");
  assert.equal(await rows.count(), 2);
  assert.equal(await is_focused(remove(1)), true, "the last row went: the one before it");
  await page.keyboard.press("Enter");
  assert.equal(await rows.count(), 1);
  assert.equal(await is_focused(remove(0)), true);
  assert.equal(await remove(0).isDisabled(), true);
  await page.keyboard.press("Enter");
  assert.equal(await rows.count(), 1, "the last leg stays");
  assert.equal(await is_focused(remove(0)), true);
  await page.screenshot({ path: screenshot_path("focus-last-leg") });
  assert.deepEqual(await problems(), []);
});

test("a cleared series hands the focus to the next Clear; Clear key hands it to the key's input", async () => {
  const answers = {
    cache_usage: [ok([SPXW_1, SPY_5, WEEKEND_ONLY]), ok([SPXW_1, WEEKEND_ONLY])],
    clear_cached_series: [ok(null)],
    data_settings: [ok(KEY_SAVED)],
    clear_databento_key: [ok(NO_KEY)],
  };
  const { page, tab, problems } = await open_page_at("Data", answers, ["clear_cached_series", "clear_databento_key"]);
  const clears = tab.locator("table tbody .toggle");
  await clears.nth(2).waitFor();
  await press_and_keep_until_gone(page, clears.nth(1), "clear_cached_series");
  assert.equal(await clears.count(), 2);
  assert.equal(await is_focused(clears.nth(1)), true, "the row that moved up");

  await tab.locator(".picker .toggle", { hasText: "Databento" }).click();
  const clear_key = tab.getByRole("button", { name: "Clear key" });
  await press_and_keep_until_gone(page, clear_key, "clear_databento_key");
  assert.equal(await focused(page), "Databento API key");
  assert.deepEqual(await problems(), []);
});

async function press_and_keep_until_gone(page, button, command) {
  await button.focus();
  await page.keyboard.press("Enter");
  await pending(page, command);
  assert.equal(await is_focused(button), true, `${command}: focused while it runs`);
  await release(page, command);
  await page.waitForFunction((command) => window.__stub.pending_count(command) === 0, command);
  await page.waitForFunction(() => document.activeElement?.getAttribute("aria-disabled") !== "true");
}

// The ring of the focused element against the window and every box that clips it; what is cut.
const ring_cut = (page) =>
  page.evaluate(() => {
    const element = document.activeElement;
    const style = getComputedStyle(element);
    const name = element.outerHTML.slice(0, 80);
    if (style.outlineStyle === "none") return `${name}: no ring`;
    const grow = parseFloat(style.outlineOffset) + parseFloat(style.outlineWidth);
    const box = element.getBoundingClientRect();
    const ring = { top: box.top - grow, left: box.left - grow, bottom: box.bottom + grow, right: box.right + grow };
    const clips = [{ top: 0, left: 0, bottom: innerHeight, right: innerWidth }];
    for (let parent = element.parentElement; parent; parent = parent.parentElement) {
      const parent_style = getComputedStyle(parent);
      if (parent_style.overflowX === "visible" && parent_style.overflowY === "visible") continue;
      const outer = parent.getBoundingClientRect();
      const top = outer.top + parent.clientTop;
      const left = outer.left + parent.clientLeft;
      clips.push({ top, left, bottom: top + parent.clientHeight, right: left + parent.clientWidth });
    }
    const cut = clips.some(
      (clip) => ring.top < clip.top || ring.left < clip.left || ring.bottom > clip.bottom || ring.right > clip.right,
    );
    return cut ? `${name}: cut` : null;
  });

test("at 1024x700 every control's focus ring is whole, the tab row's included", async () => {
  const answers = { default_sweep: [ok(DEFAULT_SWEEP)], run_synthetic_backtest: [ok(RESULT)], data_settings: [ok(KEY_SAVED)] };
  const { page, problems } = await open_page_at("Backtests", answers, []);
  await page.setViewportSize({ width: 1024, height: 700 });
  await page.getByRole("button", { name: "Run backtest" }).click();
  await page.locator(".stats").waitFor();
  const cut = [];
  for (const name of ["Strategies", "Backtests", "Sweeps", "Data", "Settings"]) {
    const tab_button = page.locator(".tabs .tab", { hasText: name });
    await tab_button.click();
    // From the first tab button through the row and then through the tab's controls, the focus
    // moved by the keyboard.
    await page.keyboard.press("Shift");
    await page.locator(".tabs .tab").first().focus();
    for (let step = 0; step < 200; step += 1) {
      const where = await page.evaluate(() => document.activeElement.closest(".tabs, section.section")?.className);
      if (where === undefined) break;
      const problem = await ring_cut(page);
      if (problem !== null) cut.push(`${name}: ${problem}`);
      await page.keyboard.press("Tab");
    }
    if (name === "Strategies") await page.screenshot({ path: screenshot_path("focus-ring-tab") });
  }
  assert.deepEqual(cut, []);
  assert.deepEqual(await problems(), []);
});
