// The Data tab against a scripted bridge: the Terminal probe, the sources, a load with its progress
// line and cancel, failed loads, the request the form gives, the cached history and the key box.
import assert from "node:assert/strict";
import { test } from "node:test";
import { CHAIN, start_answers } from "./support/answers.mjs";
import { screenshot_path } from "./support/browser.mjs";
import {
  CANCELLED,
  CANCELLED_TEXT,
  FROM_CACHE,
  KEY_REFUSED,
  KEY_REFUSED_TEXT,
  LOAD_FAILURES,
  LOADED_WEEK,
  SPXW_1,
  SPY_5,
  WEEKEND_ONLY,
} from "./support/data_answers.mjs";
import { stub_pages } from "./support/stub_pages.mjs";

const open_with = stub_pages();

const ok = (val) => ({ ok: true, val });
const fail = (val) => ({ ok: false, val });

const TERMINAL_NOTE =
  "Start the Theta Terminal with your own ThetaData credentials to download new history. The app reads it over localhost and never sees your login.";
const CACHE_NOTE =
  "Loading from history already on this machine. Nothing will be downloaded, and a window with a day missing will say so rather than fetch it.";
const KEY_NOTE =
  "The key is checked against Databento and then kept on this machine. Downloads are billed to your own account, so pull the window you need and stop. SPX is the cheap one here. SPY option history costs many times more, and a Theta Terminal subscription is the better path for it.";
const EMPTY_NOTE =
  "Nothing cached yet. History you download is kept on this machine, so loading the same window again costs nothing and needs no vendor.";
const CHECKING = "Checking what is already on this machine.";
const STORE_IO = { detail: { detail: { cause: "Permission denied", path: "/data/cache/SPXW" }, error: "io" }, error: "store" };
const STORE_IO_TEXT = "Cannot read or write /data/cache/SPXW (Permission denied).";

async function open_data(overrides = {}, held = [], options = {}) {
  const opened = await open_with({ answers: start_answers(overrides), held }, options);
  const { page } = opened;
  await page.locator(".tabs .tab", { hasText: "Data" }).click();
  const tab = page.locator('section[aria-label="Data"]');
  const block = (title) => tab.locator("section.block", { has: page.locator("h2", { hasText: title }) });
  const source = block("Source");
  const window_block = block("Window");
  return {
    ...opened,
    tab,
    source,
    window_block,
    cache: block("Cached history"),
    load: tab.locator(".strip .run"),
    cancel: tab.locator(".strip .toggle"),
    line: tab.locator(".strip .load"),
    tab_error: window_block.locator(".error"),
    choose: (caption) => source.locator(".picker .toggle", { hasText: caption }).click(),
    field: (caption) =>
      window_block.locator("label.field", { hasText: new RegExp(`^${caption}`) }).locator("input, select"),
  };
}

const calls_of = (page, cmd) =>
  page.evaluate((cmd) => window.__stub.calls.filter((call) => call.cmd === cmd), cmd);
const release = (page, cmd) => page.evaluate((cmd) => window.__stub.release(cmd), cmd);
const send = (page, cmd, message) =>
  page.evaluate(([cmd, message]) => window.__stub.send(cmd, message), [cmd, message]);
const texts = (locator) => locator.evaluateAll((all) => all.map((element) => element.textContent));
const classes = (locator) => locator.evaluateAll((all) => all.map((element) => element.className));
const shot = (page, name) => page.screenshot({ path: screenshot_path(name), fullPage: true });

async function facts(tab) {
  const items = await tab.locator(".strip-head .fact").evaluateAll((all) =>
    all.map((fact) => [fact.querySelector(".muted").textContent, fact.querySelector(".fact-value").textContent]),
  );
  return Object.fromEntries(items);
}

const wait_for_calls = (page, cmd, count) =>
  page.waitForFunction(
    ([cmd, count]) => window.__stub.calls.filter((call) => call.cmd === cmd).length === count,
    [cmd, count],
  );

test("the Terminal probe: looking, none found, found, and a failed probe keeps the version", async () => {
  const { page, source, load, tab_error, problems } = await open_data(
    { detect_terminal: [ok(null), ok("v3"), fail("Command detect_terminal not found"), ok("v2")] },
    ["detect_terminal"],
  );
  const status = source.locator(".status");
  const dot = status.locator(".dot");
  const check = source.getByRole("button", { name: "Check again" });

  await status.getByText("Looking for a Theta Terminal").waitFor();
  assert.equal(await dot.getAttribute("class"), "dot");
  assert.equal(await check.isDisabled(), true);
  assert.equal(await load.isDisabled(), true);
  assert.equal(await source.locator(".note").count(), 0);
  const names = (await page.evaluate(() => window.__stub.calls)).map((call) => call.cmd);
  for (const name of ["detect_terminal", "cache_usage", "data_settings"]) {
    assert.equal(names.filter((made) => made === name).length, 1, `${name} once at start`);
  }
  await shot(page, "data-probing");

  await release(page, "detect_terminal");
  await status.getByText("No Theta Terminal answering on 25503 or 25510").waitFor();
  assert.equal(await dot.getAttribute("class"), "dot down");
  assert.equal(await source.locator(".note").innerText(), TERMINAL_NOTE);
  assert.equal(await check.isEnabled(), true);
  assert.equal(await load.isDisabled(), true, "no Terminal, no load");
  await shot(page, "data-no-terminal");

  await check.click();
  await status.getByText("Looking for a Theta Terminal").waitFor();
  assert.equal(await source.locator(".note").count(), 0);
  await release(page, "detect_terminal");
  await status.getByText("Theta Terminal v3 answering on port 25503").waitFor();
  assert.equal(await dot.getAttribute("class"), "dot up");
  assert.equal(await source.locator(".note").count(), 0);
  assert.equal(await load.isEnabled(), true);
  await shot(page, "data-terminal-found");

  // While probing again the version found stays, and so does Load.
  await check.click();
  await status.getByText("Looking for a Theta Terminal").waitFor();
  assert.equal(await load.isEnabled(), true);
  await release(page, "detect_terminal");
  await tab_error.getByText("Command detect_terminal not found").waitFor();
  await status.getByText("Theta Terminal v3 answering on port 25503").waitFor();
  assert.equal(await load.isEnabled(), true);

  // A probe clears the tab's line.
  await check.click();
  await status.getByText("Looking for a Theta Terminal").waitFor();
  assert.equal(await tab_error.count(), 0);
  await release(page, "detect_terminal");
  await status.getByText("Theta Terminal v2 answering on port 25510").waitFor();
  assert.equal((await calls_of(page, "detect_terminal")).length, 4);
  assert.deepEqual(await problems(), []);
});

test("each source shows its own content; only the Terminal needs a version", async () => {
  const malformed = LOAD_FAILURES[4];
  const { page, source, load, tab_error, choose, problems } = await open_data({ data_settings: [fail(malformed[0])] });
  await source.getByText("No Theta Terminal answering on 25503 or 25510").waitFor();
  // The opening calls' failures go to the tab's line; settings never read count as no key.
  await tab_error.getByText(malformed[1]).waitFor();
  const picker = source.locator(".picker .toggle");
  assert.deepEqual(await texts(picker), ["Theta Terminal", "Databento", "Cached only"]);
  assert.deepEqual(await classes(picker), ["toggle on", "toggle", "toggle"]);
  assert.equal(await load.isDisabled(), true);

  await choose("Databento");
  assert.deepEqual(await classes(picker), ["toggle", "toggle on", "toggle"]);
  assert.equal(await source.locator(".status").innerText(), "No Databento key saved");
  assert.equal(await source.locator(".status .dot").getAttribute("class"), "dot down");
  const input = source.locator(".key-row input");
  assert.equal(await input.getAttribute("type"), "password");
  assert.equal(await input.getAttribute("placeholder"), "db-…");
  assert.equal(await source.locator(".key-row .toggle").innerText(), "Save key");
  assert.equal(await source.locator(".key-row .toggle").isDisabled(), true);
  assert.equal(await source.getByRole("button", { name: "Clear key" }).count(), 0);
  assert.equal(await source.locator(".note").innerText(), KEY_NOTE);
  assert.equal(await load.isEnabled(), true);
  await shot(page, "data-source-databento");

  await choose("Cached only");
  assert.deepEqual(await classes(picker), ["toggle", "toggle", "toggle on"]);
  assert.equal(await source.locator(".note").innerText(), CACHE_NOTE);
  assert.equal(await source.locator("input, .status").count(), 0);
  assert.equal(await load.isEnabled(), true);
  await shot(page, "data-source-cache");

  await choose("Theta Terminal");
  assert.equal(await load.isDisabled(), true);
  assert.deepEqual(await problems(), []);
});

// The evening of June 13 in Los Angeles, already June 14 in UTC: the default window ends June 13.
const START = Date.parse("2024-06-14T02:00:00Z");

test("a load: the default request, the progress line on its clock, the loaded chain", async () => {
  const { page, tab, load, cancel, line, tab_error, cache, field, problems } = await open_data(
    {
      detect_terminal: [ok("v3")],
      load_chain: [ok(LOADED_WEEK)],
      cache_usage: [ok([]), ok([SPXW_1]), fail(STORE_IO)],
    },
    ["load_chain"],
    { clock: START },
  );
  await tab.getByText("Theta Terminal v3 answering on port 25503").waitFor();
  assert.deepEqual([await field("From").inputValue(), await field("To").inputValue()], ["2024-06-06", "2024-06-13"]);
  assert.deepEqual(await facts(tab), { Data: "generated chain" });
  assert.equal(await tab.locator(".detail").count(), 0);

  // From here the page's time moves only when the test moves it.
  const pressed = START + 60_000;
  await page.clock.pauseAt(pressed);
  await load.click();
  await line.getByText(CHECKING).waitFor();
  assert.equal(await load.innerText(), "Loading…");
  assert.equal(await load.isDisabled(), true);
  assert.equal(await cancel.innerText(), "Cancel");
  assert.equal(await cancel.isEnabled(), true);
  const [call] = await calls_of(page, "load_chain");
  assert.deepEqual(call.args, {
    source: { vendor: "theta", version: "v3" },
    request: {
      option_root: "SPXW",
      underlying: { kind: "index", symbol: "SPX" },
      start: 19_880,
      end: 19_887,
      interval_minutes: 1,
      max_dte: 60,
      session_start_minute: 570,
      session_end_minute: 960,
      rate: 0.04,
      dividend_yield: 0,
    },
    onProgress: { __channel: call.args.onProgress.__channel },
  });
  await shot(page, "data-loading");

  // The clock runs from the line's appearance, not from the first message.
  await page.clock.runFor(3000);
  assert.equal(await line.innerText(), CHECKING);
  await send(page, "load_chain", { days_done: 0, days_total: 8, date: 19_880 });
  const text = line.locator(".muted");
  const fill = line.locator(".load-track .load-fill");
  await text.getByText("0 of 8 days · 3s · downloading 2024-06-06").waitFor();
  assert.equal(await fill.evaluate((element) => element.style.width), "0%");
  await page.clock.runFor(7000);
  await send(page, "load_chain", { days_done: 2, days_total: 8, date: 19_882 });
  await text.getByText("2 of 8 days · 10s · about 30s left · downloading 2024-06-08").waitFor();
  assert.equal(await fill.evaluate((element) => element.style.width), "25%");
  await shot(page, "data-progress");
  // The line's own timer moves the figures between messages.
  await page.clock.runFor(2500);
  await text.getByText("2 of 8 days · 12s · about 36s left · downloading 2024-06-08").waitFor();

  await release(page, "load_chain");
  await line.waitFor({ state: "detached" });
  assert.equal(await load.innerText(), "Load chain");
  assert.equal(await load.isEnabled(), true);
  assert.equal(await cancel.count(), 0);
  assert.deepEqual(await facts(tab), {
    Root: "SPXW",
    Window: "2024-06-06 → 2024-06-13",
    Bars: "2,346",
    Source: "2 cached, 4 via Terminal v3",
  });
  assert.equal(await tab.locator(".detail strong").innerText(), "SPXW · 2,346 bars · 1,419,330 quotes");
  assert.equal(
    await tab.locator(".detail .muted").innerText(),
    "41 expiries on SPX, 09:30 to 16:00 ET, 2 cached, 4 via Terminal v3",
  );
  await cache.locator("tbody tr").first().waitFor();
  assert.equal(await cache.locator("tbody tr").count(), 1);
  assert.equal(await tab_error.count(), 0);
  // The shell now holds the chain for every tab.
  const backtests_root = page.locator('section[aria-label="Backtests"] .strip-head .fact', { hasText: "Root" });
  assert.equal(await backtests_root.locator(".fact-value").textContent(), "SPXW");
  await shot(page, "data-loaded");

  // A refresh that fails after a load keeps the list it had.
  await load.click();
  await release(page, "load_chain");
  await tab_error.getByText(STORE_IO_TEXT).waitFor();
  assert.equal(await cache.locator("tbody tr").count(), 1);
  assert.deepEqual(await problems(), []);
});

test("cancel: stopping until the load ends, then the cancelled sentence and the partial days listed", async () => {
  const { page, tab, load, cancel, line, tab_error, cache, choose, problems } = await open_data(
    {
      load_chain: [fail(CANCELLED), ok(LOADED_WEEK)],
      cancel_load: [ok(null), fail("Command cancel_load not found")],
      cache_usage: [ok([]), ok([SPXW_1])],
    },
    ["load_chain"],
  );
  await choose("Cached only");
  await load.click();
  await send(page, "load_chain", { days_done: 3, days_total: 8, date: 19_883 });
  await line.locator(".load-track").waitFor();
  await cancel.click();
  assert.equal(await cancel.innerText(), "Stopping…");
  assert.equal(await cancel.isDisabled(), true);
  await wait_for_calls(page, "cancel_load", 1);
  assert.deepEqual((await calls_of(page, "cancel_load"))[0].args, {});
  assert.equal(await load.innerText(), "Loading…");
  assert.equal(await line.count(), 1, "the load goes on until the core stops it");
  await shot(page, "data-stopping");

  await release(page, "load_chain");
  await tab_error.getByText(CANCELLED_TEXT).waitFor();
  assert.equal(await cancel.count(), 0);
  assert.equal(await line.count(), 0);
  assert.equal(await load.innerText(), "Load chain");
  assert.deepEqual(await facts(tab), { Data: "generated chain" });
  await cache.locator("tbody tr").first().waitFor();
  await shot(page, "data-cancelled");

  // A cancel the core refuses: its text in the tab's line, and the load finishes.
  await load.click();
  assert.equal(await tab_error.count(), 0, "a load clears the line");
  await cancel.click();
  await tab_error.getByText("Command cancel_load not found").waitFor();
  assert.equal(await cancel.innerText(), "Stopping…");
  assert.equal(await cancel.isDisabled(), true);
  await release(page, "load_chain");
  await cancel.waitFor({ state: "detached" });
  assert.equal((await facts(tab)).Root, "SPXW");
  assert.deepEqual(await problems(), []);
});

test("failed loads show the core's sentence in the tab's line and keep the chain", async () => {
  const { page, tab, load, tab_error, choose, problems } = await open_data({
    loaded_chain: [ok(CHAIN)],
    load_chain: LOAD_FAILURES.map(([failure]) => fail(failure)),
  });
  await tab.locator(".detail").waitFor();
  const before = await facts(tab);
  assert.equal(before.Source, "2 cached, 3 via Terminal v3");
  await choose("Cached only");
  for (const [index, [, sentence]] of LOAD_FAILURES.entries()) {
    await load.click();
    await tab_error.getByText(sentence, { exact: true }).waitFor();
    await wait_for_calls(page, "cache_usage", index + 2);
    assert.equal(await tab_error.count(), 1);
    assert.deepEqual(await facts(tab), before);
    assert.equal(await tab.locator(".detail strong").innerText(), "SPXW · 1,300 bars · 250,000 quotes");
    if (index === 0) await shot(page, "data-failed-no-source");
  }
  assert.deepEqual(await problems(), []);
});

test("the request follows the form; an empty date stops Load; a load from the cache alone", async () => {
  const { page, tab, load, line, window_block, field, choose, problems } = await open_data(
    { load_chain: [ok(FROM_CACHE)] },
    ["load_chain"],
  );
  await choose("Cached only");
  await field("Option root").fill(" spxw ");
  await field("Underlying").selectOption({ label: "Stock" });
  await field("Symbol").fill("qqq\t");
  await field("From").fill("2024-03-04");
  await field("To").fill("2024-03-08");
  assert.deepEqual(await field("Interval").locator("option").allInnerTexts(), [
    "1 min", "5 min", "10 min", "15 min", "30 min", "60 min",
  ]);
  await field("Interval").selectOption({ label: "15 min" });
  await field("Max DTE").fill("7.6");
  await field("Rate %").fill("5.25");
  await field("Dividend yield %").fill("1.5");

  const note = window_block.locator(".note", { hasText: "Pick both dates to load a window." });
  assert.equal(await note.count(), 0);
  await field("To").fill("");
  assert.equal(await load.isDisabled(), true);
  assert.equal(await note.count(), 1);
  await shot(page, "data-dates-missing");
  await field("To").fill("2024-03-08");
  assert.equal(await note.count(), 0);

  await load.click();
  await line.getByText(CHECKING).waitFor();
  const [call] = await calls_of(page, "load_chain");
  assert.deepEqual(call.args.source, { vendor: "cache" });
  assert.deepEqual(call.args.request, {
    option_root: "SPXW",
    underlying: { kind: "stock", symbol: "QQQ" },
    start: 19_786,
    end: 19_790,
    interval_minutes: 15,
    max_dte: 8,
    session_start_minute: 570,
    session_end_minute: 960,
    rate: 0.0525,
    dividend_yield: 0.015,
  });

  // Edits during the load reach nothing; a load wholly from the cache sends no progress.
  await field("Option root").fill("XSP");
  await choose("Databento");
  assert.equal(await line.innerText(), CHECKING);
  await release(page, "load_chain");
  await line.waitFor({ state: "detached" });
  assert.equal((await calls_of(page, "load_chain")).length, 1);
  assert.deepEqual(await facts(tab), {
    Root: "QQQ",
    Window: "2024-03-04 → 2024-03-08",
    Bars: "2,346",
    Source: "all from cache",
  });
  assert.equal(
    await tab.locator(".detail .muted").innerText(),
    "41 expiries on QQQ, 09:30 to 15:45 ET, all from cache",
  );
  assert.deepEqual(await problems(), []);
});

test("the cached history: cells, aside, clearing one series at a time, the empty note", async () => {
  const { page, cache, tab_error, problems } = await open_data(
    {
      cache_usage: [
        ok([SPXW_1, SPY_5, WEEKEND_ONLY]),
        ok([SPXW_1, WEEKEND_ONLY]),
        ok([SPXW_1, WEEKEND_ONLY]),
        fail(STORE_IO),
        ok([]),
      ],
      clear_cached_series: [ok([SPXW_1, WEEKEND_ONLY]), fail(STORE_IO), ok([SPXW_1]), ok([])],
    },
    ["clear_cached_series"],
  );
  const rows = cache.locator("tbody tr");
  const aside = cache.locator(".block-head .muted");
  const buttons = cache.locator("tbody .toggle");
  const table_error = cache.locator(".error");
  await rows.nth(2).waitFor();
  assert.deepEqual(await texts(cache.locator("thead th")), ["Series", "Covered", "Days", "Bars", "On disk", ""]);
  assert.deepEqual(await classes(cache.locator("thead th")), ["", "", "num", "num", "num", ""]);
  assert.deepEqual(await texts(rows.nth(0).locator("td")), [
    "SPXW · 1 min", "2024-06-06 → 2024-06-13", "6", "2,346", "5.2 MB", "Clear",
  ]);
  assert.deepEqual(await texts(rows.nth(1).locator("td")), [
    "SPY · 5 min", "2024-06-13 → 2024-06-13", "1", "79", "1.2 MB", "Clear",
  ]);
  assert.deepEqual(await texts(rows.nth(2).locator("td")), ["SPXW · 30 min", "empty", "0", "0", "1.5 KB", "Clear"]);
  assert.equal(await aside.innerText(), "6.4 MB across 3 series");

  await buttons.nth(1).click();
  assert.deepEqual(await texts(buttons), ["Clear", "Clearing…", "Clear"]);
  assert.equal(await buttons.evaluateAll((all) => all.every((button) => button.ariaDisabled === "true")), true);
  await shot(page, "data-clearing");
  await release(page, "clear_cached_series");
  await aside.getByText("5.2 MB across 2 series").waitFor();
  assert.deepEqual(await texts(rows.locator("td:first-child")), ["SPXW · 1 min", "SPXW · 30 min"]);
  assert.deepEqual(await texts(buttons), ["Clear", "Clear"]);
  const [first_clear] = await calls_of(page, "clear_cached_series");
  assert.deepEqual(first_clear.args, { key: { option_root: "SPY", interval_minutes: 5 } });

  // A failed clear reports under the table, and the list is read again all the same.
  await buttons.nth(1).click();
  await release(page, "clear_cached_series");
  await table_error.getByText(STORE_IO_TEXT).waitFor();
  await wait_for_calls(page, "cache_usage", 3);
  assert.equal(await tab_error.count(), 0);
  assert.equal(await buttons.nth(1).isEnabled(), true);

  // A failed refresh after a clear reports there too and keeps the list.
  await buttons.nth(1).click();
  assert.equal(await table_error.count(), 0, "a clear empties the table's line");
  await release(page, "clear_cached_series");
  await table_error.getByText(STORE_IO_TEXT).waitFor();
  assert.equal(await rows.count(), 2);
  assert.equal(await tab_error.count(), 0);

  await buttons.nth(0).click();
  await release(page, "clear_cached_series");
  await cache.locator(".note").getByText(EMPTY_NOTE).waitFor();
  assert.equal(await cache.locator("table").count(), 0);
  assert.equal(await aside.count(), 0);
  assert.equal(await table_error.count(), 0);
  await shot(page, "data-cache-empty");
  assert.deepEqual(await problems(), []);
});

const view = (databento_key_set, databento_serves_opra) => ({ databento_key_set, databento_serves_opra });
const SETTINGS_IO = {
  detail: { detail: "cannot replace data-settings.json: Permission denied", error: "io" },
  error: "settings",
};

test("the Databento key box: saving and clearing, each refused and accepted", async () => {
  const { page, source, tab_error, choose, problems } = await open_data(
    {
      save_databento_key: [fail(KEY_REFUSED), ok(view(true, true)), ok(view(true, false))],
      clear_databento_key: [fail(SETTINGS_IO), ok(view(false, false))],
    },
    ["save_databento_key", "clear_databento_key"],
  );
  await choose("Databento");
  const status = source.locator(".status");
  const input = source.locator(".key-row input");
  const save = source.locator(".key-row .toggle");
  const clear = source.getByRole("button", { name: "Clear key" });
  const box_error = source.locator(".error");
  const saved_keys = async () => (await calls_of(page, "save_databento_key")).map((call) => call.args);

  await input.fill("   ");
  assert.equal(await save.isDisabled(), true, "blank text saves nothing");
  await input.fill("  db-WRONG ");
  await save.click();
  assert.equal(await save.innerText(), "Checking…");
  assert.equal(await save.isDisabled(), true);
  await release(page, "save_databento_key");
  await box_error.getByText(KEY_REFUSED_TEXT).waitFor();
  assert.equal(await input.inputValue(), "  db-WRONG ", "a refused key stays typed");
  assert.equal(await save.innerText(), "Save key");
  assert.equal(await tab_error.count(), 0);
  assert.equal(await status.innerText(), "No Databento key saved");
  await shot(page, "data-key-refused");

  await input.fill(" db-GOOD ");
  await save.click();
  assert.equal(await box_error.count(), 0);
  await release(page, "save_databento_key");
  await status.getByText("Databento key saved, OPRA history available").waitFor();
  assert.equal(await status.locator(".dot").getAttribute("class"), "dot up");
  assert.equal(await input.inputValue(), "");
  assert.equal(await input.getAttribute("placeholder"), "Replace the saved key");
  assert.equal(await clear.isEnabled(), true);
  assert.deepEqual(await saved_keys(), [{ key: "  db-WRONG " }, { key: " db-GOOD " }], "sent as typed");
  await shot(page, "data-key-saved");

  await input.fill("db-NOOPRA");
  await save.click();
  await release(page, "save_databento_key");
  await status.getByText("Databento key saved, but it has no OPRA licence yet").waitFor();
  assert.equal(await status.locator(".dot").getAttribute("class"), "dot");
  await shot(page, "data-key-no-opra");

  await clear.click();
  assert.equal(await clear.isDisabled(), true);
  assert.equal(await save.innerText(), "Checking…");
  await release(page, "clear_databento_key");
  await box_error.getByText("Cannot replace data-settings.json: Permission denied.").waitFor();
  assert.equal(await status.innerText(), "Databento key saved, but it has no OPRA licence yet");
  assert.equal(await clear.isEnabled(), true);

  await clear.click();
  await release(page, "clear_databento_key");
  await status.getByText("No Databento key saved").waitFor();
  assert.equal(await clear.count(), 0);
  assert.equal(await box_error.count(), 0);
  assert.equal(await input.getAttribute("placeholder"), "db-…");
  assert.deepEqual((await calls_of(page, "clear_databento_key")).map((call) => call.args), [{}, {}]);

  // Leaving the source drops the box's text, busy flag and error; the answer still lands.
  await input.fill("db-LEFT");
  await save.click();
  await choose("Cached only");
  await choose("Databento");
  assert.equal(await input.inputValue(), "");
  assert.equal(await save.innerText(), "Save key");
  await release(page, "save_databento_key");
  await status.getByText("Databento key saved, but it has no OPRA licence yet").waitFor();
  assert.equal(await box_error.count(), 0);
  assert.deepEqual(await problems(), []);
});

test("a load no Terminal answers looks for the Terminal again; other failures do not", async () => {
  const [unreachable, unreachable_text] = LOAD_FAILURES[2];
  const no_data = { detail: { detail: { message: "", name: "NO_DATA", status: 472 }, error: "api" }, error: "theta" };
  const { page, source, load, tab_error, problems } = await open_data(
    {
      detect_terminal: [ok("v3"), ok(null), ok("v3")],
      load_chain: [fail(unreachable), fail(no_data)],
    },
    ["detect_terminal"],
  );
  const status = source.locator(".status");
  await release(page, "detect_terminal");
  await status.getByText("Theta Terminal v3 answering on port 25503").waitFor();

  await load.click();
  await status.getByText("Looking for a Theta Terminal").waitFor();
  assert.equal(await tab_error.innerText(), unreachable_text, "the probe keeps the load's sentence");
  await release(page, "detect_terminal");
  await status.getByText("No Theta Terminal answering on 25503 or 25510").waitFor();
  assert.equal(await status.locator(".dot").getAttribute("class"), "dot down");
  assert.equal(await tab_error.innerText(), unreachable_text);
  assert.equal(await source.locator(".note").innerText(), TERMINAL_NOTE);
  assert.equal(await load.isDisabled(), true);
  await shot(page, "data-terminal-gone");

  await source.getByRole("button", { name: "Check again" }).click();
  await release(page, "detect_terminal");
  await status.getByText("Theta Terminal v3 answering on port 25503").waitFor();
  await load.click();
  await tab_error.getByText("The Theta Terminal has no data for this request (472 NO_DATA).").waitFor();
  assert.equal((await calls_of(page, "detect_terminal")).length, 3, "an answering Terminal is not looked for");
  assert.equal(await status.innerText(), "Theta Terminal v3 answering on port 25503");
  assert.deepEqual(await problems(), []);
});
