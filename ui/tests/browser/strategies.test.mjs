// The Strategies tab against a scripted bridge: edits, the dirty state, save, library choice, New,
// delete and the values the editor seeds by itself.
import assert from "node:assert/strict";
import { test } from "node:test";
import { CHAIN, DEFAULT_STRATEGY, start_answers } from "./support/answers.mjs";
import { screenshot_path } from "./support/browser.mjs";
import { stub_pages } from "./support/stub_pages.mjs";

const open_stubbed = stub_pages();

async function open_with(stub) {
  const opened = await open_stubbed(stub);
  const tab = opened.page.locator('section[aria-label="Strategies"]');
  await tab.locator(".strip-title").waitFor();
  // Every question is recorded and answered from the list the test gives, in order.
  const questions = [];
  const replies = [];
  opened.page.on("dialog", (dialog) => {
    questions.push(dialog.message());
    return replies.shift() ? dialog.accept() : dialog.dismiss();
  });
  return { ...opened, tab, questions, reply: (...answers) => replies.push(...answers) };
}

const ok = (val) => ({ ok: true, val });
const calls_of = (page, cmd) =>
  page.evaluate(
    (cmd) => window.__stub.calls.filter((call) => call.cmd === cmd).map((call) => call.args),
    cmd,
  );
// The control of the field with exactly this caption (the nth of them: Entry and Exit both have a Time ET).
const field = (tab, caption, nth = 0) =>
  tab
    .locator(
      `xpath=.//label[contains(concat(" ", @class, " "), " field ")][normalize-space(text()[1])="${caption}"]`,
    )
    .nth(nth)
    .locator("input, select");
// Inputs take an outside value after the next frame, when Preact runs its effects.
async function shows(locator, value) {
  await locator
    .page()
    .waitForFunction(([element, value]) => element.value === value, [await locator.elementHandle(), value]);
}
const state = (tab) =>
  tab.locator(".strip-head .fact", { hasText: "State" }).locator(".fact-value").innerText();
const library_count = (tab) =>
  tab.locator(".strip-head .fact", { hasText: "Library" }).locator(".fact-value").innerText();

const WIDE = { ...DEFAULT_STRATEGY, name: "Wide condor" };

test("edit, save, choose, New and delete", async () => {
  const { page, tab, questions, reply, problems } = await open_with({
    answers: start_answers({
      save_strategy: [ok([WIDE])],
      delete_strategy: [ok([])],
    }),
  });
  assert.equal(await library_count(tab), "0 saved");
  assert.equal(await state(tab), "unsaved changes");
  const delete_button = tab.getByRole("button", { name: "Delete" });
  assert.equal(await delete_button.isDisabled(), true, "no entry of that name");

  await field(tab, "Name").fill("Wide condor");
  assert.equal(await tab.locator(".strip-title").innerText(), "Wide condor");
  await tab.getByRole("button", { name: "Save strategy" }).click();
  await tab.locator(".strip-head").getByText("saved", { exact: true }).waitFor();
  assert.deepEqual(await calls_of(page, "save_strategy"), [{ spec: WIDE }]);
  assert.equal(await library_count(tab), "1 saved");
  assert.equal(await delete_button.isEnabled(), true);
  assert.equal(await tab.locator(".block-head select").inputValue(), "Wide condor");
  await page.screenshot({ path: screenshot_path("strategies-saved") });

  // An edit makes it dirty; New asks first, and "no" leaves everything as it was.
  await field(tab, "Underlying").fill("spx");
  assert.equal(await field(tab, "Underlying").inputValue(), "SPX");
  assert.equal(await state(tab), "unsaved changes");
  reply(false);
  await tab.getByRole("button", { name: "New" }).click();
  assert.deepEqual(questions, ["Discard unsaved changes to Wide condor?"]);
  assert.equal(await field(tab, "Underlying").inputValue(), "SPX");
  reply(true);
  await tab.getByRole("button", { name: "New" }).click();
  await tab.locator(".strip-title").getByText(DEFAULT_STRATEGY.name).waitFor();
  assert.equal(await field(tab, "Underlying").inputValue(), "SYNTH");

  // The default is not in the library: its name heads the select, and choosing asks first.
  const select = tab.locator(".block-head select");
  assert.deepEqual(await select.locator("option").allInnerTexts(), [DEFAULT_STRATEGY.name, "Wide condor"]);
  reply(false);
  await select.selectOption("Wide condor");
  assert.equal(await select.inputValue(), "", "a refused choice puts the select back");
  assert.equal(await tab.locator(".strip-title").innerText(), DEFAULT_STRATEGY.name);
  reply(true);
  await select.selectOption("Wide condor");
  await tab.locator(".strip-title").getByText("Wide condor").waitFor();
  assert.equal(await state(tab), "saved");

  // A clean strategy: New acts without a question.
  const asked = questions.length;
  await tab.getByRole("button", { name: "New" }).click();
  await tab.locator(".strip-title").getByText(DEFAULT_STRATEGY.name).waitFor();
  assert.equal(questions.length, asked);
  reply(true);
  await select.selectOption("Wide condor");
  await tab.locator(".strip-title").getByText("Wide condor").waitFor();

  // Delete asks, sends the trimmed name, then falls back to the default strategy.
  await field(tab, "Name").fill("  Wide condor ");
  assert.equal(await delete_button.isEnabled(), true, "the trimmed name matches");
  reply(false);
  await delete_button.click();
  assert.equal(questions.at(-1), "Delete Wide condor from the library?");
  assert.deepEqual(await calls_of(page, "delete_strategy"), []);
  reply(true);
  await delete_button.click();
  await tab.locator(".strip-title").getByText(DEFAULT_STRATEGY.name).waitFor();
  assert.deepEqual(await calls_of(page, "delete_strategy"), [{ name: "Wide condor" }]);
  assert.equal(await library_count(tab), "0 saved");
  assert.deepEqual(await problems(), []);
});

test("after a delete the first remaining entry is edited; failures show in the error line", async () => {
  const alpha = { ...DEFAULT_STRATEGY, name: "Alpha" };
  const beta = { ...DEFAULT_STRATEGY, name: "Beta", underlying: "SPX" };
  const { page, tab, reply, problems } = await open_with({
    answers: start_answers({
      saved_strategies: [ok([alpha, beta])],
      delete_strategy: [ok([beta])],
      save_strategy: [{ ok: false, val: { detail: { error: "unnamed" }, error: "library" } }],
    }),
    held: ["delete_strategy"],
  });
  await tab.locator(".strip-head").getByText("2 saved").waitFor();
  reply(true);
  await tab.locator(".block-head select").selectOption("Alpha");
  await tab.locator(".strip-title").getByText("Alpha").waitFor();
  reply(true);
  await tab.getByRole("button", { name: "Delete" }).click();
  await page.waitForFunction(() => window.__stub.pending_count("delete_strategy") === 1);
  for (const name of ["Save strategy", "Delete"]) {
    assert.equal(await tab.getByRole("button", { name }).isDisabled(), true, `${name} while busy`);
  }
  assert.equal(await tab.getByRole("button", { name: "New" }).isDisabled(), true);
  await page.evaluate(() => window.__stub.release("delete_strategy"));
  await tab.locator(".strip-title").getByText("Beta").waitFor();
  assert.equal(await field(tab, "Underlying").inputValue(), "SPX");
  assert.equal(await state(tab), "saved");

  await field(tab, "Name").fill("   ");
  assert.equal(await tab.locator(".strip-title").innerText(), "Unnamed strategy");
  assert.deepEqual(await tab.locator(".block-head select option").allInnerTexts(), ["Unnamed", "Beta"]);
  await tab.getByRole("button", { name: "Save strategy" }).click();
  await tab.locator(".block .error").getByText("A strategy needs a name to be saved under.").waitFor();
  assert.equal(await tab.getByRole("button", { name: "Save strategy" }).isEnabled(), true);
  assert.deepEqual(await problems(), []);
});

test("the values the editor seeds, and the strategy it sends", async () => {
  const { page, tab, problems } = await open_with({
    answers: start_answers({
      loaded_chain: [ok(null), ok(null), ok(CHAIN)],
      save_strategy: [ok([])],
    }),
  });
  // Sizing.
  await field(tab, "Size by").selectOption("percent_of_capital");
  await shows(field(tab, "Percent"), "5");
  await tab.getByText("Each entry takes as many contracts as that share of the account").waitFor();
  await field(tab, "Size by").selectOption("contracts");
  await shows(field(tab, "Contracts"), "1");
  assert.equal(await tab.getByText("Each entry takes as many contracts").count(), 0);

  // Frequency: every N days starts at 7, keeps its count, and starts at 7 again after a switch.
  await field(tab, "Frequency").selectOption("every_n_days");
  await shows(field(tab, "Days between"), "7");
  await field(tab, "Days between").fill("3");
  await field(tab, "Frequency").selectOption("daily");
  assert.equal(await field(tab, "Days between").count(), 0);
  await field(tab, "Frequency").selectOption("every_n_days");
  await shows(field(tab, "Days between"), "7");

  // Legs: the strike seeds. The first "strike price" finds no chain, the second the chain's spot.
  const legs = tab.locator("table.legs tbody tr");
  const strike_value = (row) => legs.nth(row).locator("td").nth(4).locator("input");
  const strike_mode = (row) => legs.nth(row).locator("td").nth(3).locator("select");
  await strike_mode(0).selectOption("absolute");
  await page.waitForFunction(
    () => window.__stub.calls.filter((call) => call.cmd === "loaded_chain").length === 2,
  );
  await shows(strike_value(0), "4700");
  await strike_mode(1).selectOption("absolute");
  await shows(strike_value(1), "4715");
  await strike_mode(1).selectOption("offset_pct");
  await shows(strike_value(1), "-2");
  await strike_mode(1).selectOption("delta");
  await shows(strike_value(1), "0.16");

  // Add a leg, remove legs down to one: the last cannot go.
  await tab.getByRole("button", { name: "Add leg" }).click();
  assert.equal(await legs.count(), 5);
  for (let count = 5; count > 1; count -= 1)
    await legs.nth(0).getByRole("button", { name: "Remove" }).click();
  const remove = legs.nth(0).getByRole("button", { name: "Remove" });
  assert.equal(await remove.isDisabled(), true);
  assert.equal(await remove.getAttribute("title"), "a strategy needs at least one leg");
  await legs.nth(0).locator("td").nth(5).locator("input").fill("3");

  // Blank rules are off; an exit time is kept as typed.
  await field(tab, "Profit target %").fill("");
  await field(tab, "Max days held").fill("0");
  await field(tab, "Time ET", 1).fill(" ");
  await page.screenshot({ path: screenshot_path("strategies-edited"), fullPage: true });

  await tab.getByRole("button", { name: "Save strategy" }).click();
  const [{ spec }] = await calls_of(page, "save_strategy");
  assert.equal(
    JSON.stringify(spec),
    JSON.stringify({
      ...DEFAULT_STRATEGY,
      // The added leg is the one left.
      legs: [
        {
          option_type: "put",
          side: "short",
          quantity: 1,
          strike: { mode: "delta", value: 0.16 },
          dte_override: 3,
        },
      ],
      entry: { ...DEFAULT_STRATEGY.entry, frequency: { mode: "every_n_days", value: 7 } },
      exit: { ...DEFAULT_STRATEGY.exit, profit_target_pct: null, time_et: null, max_days_in_trade: 1 },
    }),
    "every member in the core's order",
  );
  assert.deepEqual(await problems(), []);
});

test("a name saved with blanks around it reads saved, and New then asks nothing", async () => {
  const padded = { ...DEFAULT_STRATEGY, name: "Wide condor" };
  const { page, tab, questions, problems } = await open_with({
    answers: start_answers({ save_strategy: [ok([padded])] }),
  });
  await field(tab, "Name").fill("\u00a0 Wide condor\t");
  assert.equal(await state(tab), "unsaved changes");
  await tab.getByRole("button", { name: "Save strategy" }).click();
  await tab.locator(".strip-head").getByText("saved", { exact: true }).waitFor();
  assert.deepEqual(await calls_of(page, "save_strategy"), [{ spec: { ...padded, name: "\u00a0 Wide condor\t" } }]);
  assert.equal(await field(tab, "Name").inputValue(), "\u00a0 Wide condor\t", "the name stays as typed");
  assert.equal(await tab.locator(".block-head select").inputValue(), "Wide condor");
  await tab.getByRole("button", { name: "New" }).click();
  await tab.locator(".strip-title").getByText(DEFAULT_STRATEGY.name).waitFor();
  assert.deepEqual(questions, []);
  assert.deepEqual(await problems(), []);
});
