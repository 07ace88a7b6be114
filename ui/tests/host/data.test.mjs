// The Data tab on the loopback test host, with kestrune-fake-terminal and kestrune-fake-databento
// behind it: the Terminal found on the ports the host was given, a week loaded with its progress
// line, a window cancelled part-way and resumed, loads from the cache alone, the cached series
// cleared, a back-test on the loaded chain, and the Databento key saved, refused and cleared.
import assert from "node:assert/strict";
import { readFile, stat } from "node:fs/promises";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { startFakeDatabento } from "../../../platform/e2e/fake_databento.mjs";
import { startFakeTerminal } from "../../../platform/e2e/fake_terminal.mjs";
import { startTesthost } from "../../../platform/e2e/testhost.mjs";
import { launch_browser, open_page, screenshot_path } from "../browser/support/browser.mjs";

const KEY = "db-data-tab-key";
const NO_SOURCE =
  "Some days in this window are not in the cache, and Cached only downloads nothing. Pick a vendor under Source to fetch them.";
const CANCELLED = "Load stopped. Days already downloaded stay cached, so loading this window again resumes.";
const KEY_REFUSED = "Databento did not recognise this API key. Check the key and save it again.";
const EMPTY_NOTE =
  "Nothing cached yet. History you download is kept on this machine, so loading the same window again costs nothing and needs no vendor.";

let terminal;
let databento;
let host;
let browser;

before(async () => {
  // Weekday sessions from Tuesday 2024-01-02 into February. Every price answer waits, so each day
  // of a large request takes a while and a cancel lands between days.
  terminal = await startFakeTerminal([
    "--start-date", "2024-01-02", "--sessions", "30", "--strikes-each-side", "8", "--day-delay-ms", "400",
  ]);
  databento = await startFakeDatabento(["--key", KEY]);
  host = await startTesthost([
    "--terminal-ports", `${terminal.v3},${terminal.v2}`, "--databento-url", databento.url,
  ]);
  browser = await launch_browser();
});

after(async () => {
  await browser?.close();
  await host?.stop();
  await databento?.stop();
  await terminal?.stop();
});

const shot = (page, name) => page.screenshot({ path: screenshot_path(`host-${name}`), fullPage: true });

async function open_data() {
  const opened = await open_page(browser, host.url);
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

// The facts on a tab's strip, label to value.
async function facts(tab) {
  const items = await tab.locator(".strip-head .fact").evaluateAll((all) =>
    all.map((fact) => [fact.querySelector(".muted").textContent, fact.querySelector(".fact-value").textContent]),
  );
  return Object.fromEntries(items);
}

// Every distinct state of the progress line from now on: its text and the fill's width.
function record_progress(page) {
  return page.evaluate(() => {
    window.__progress = [];
    const note = () => {
      const line = document.querySelector('section[aria-label="Data"] .strip .load');
      if (!line) return;
      const text = line.querySelector(".muted")?.textContent ?? "";
      const width = line.querySelector(".load-fill")?.style.width ?? null;
      const last = window.__progress.at(-1);
      if (!last || last.text !== text || last.width !== width) window.__progress.push({ text, width });
    };
    new MutationObserver(note).observe(document.body, {
      subtree: true,
      childList: true,
      characterData: true,
      attributes: true,
    });
  });
}

// "{done} of {total} days · …" as numbers; null for the line before the first message.
const days_of = (text) => {
  const match = /^(\d+) of (\d+) days · /.exec(text);
  return match && { done: Number(match[1]), total: Number(match[2]) };
};

async function set_window(field, interval, from, to) {
  await field("Interval").selectOption({ label: interval });
  await field("From").fill(from);
  await field("To").fill(to);
}

// The named commands the core does not know: asked without arguments, a known one refuses them.
const missing_commands = (page, names) =>
  page.evaluate(async (names) => {
    const missing = [];
    for (const name of names) {
      const answer = await window.__kestrune.invoke(name, {}).catch((failure) => failure);
      if (answer === `Command ${name} not found`) missing.push(name);
    }
    return missing;
  }, names);

const cache_usage = (page) => page.evaluate(() => window.__kestrune.invoke("cache_usage", {}));

test("the Terminal found, a week loaded, a window cancelled and resumed, the cache alone, cleared", async (t) => {
  const { page, tab, source, cache, load, cancel, line, tab_error, choose, field, problems } = await open_data();
  await source.locator(".status").getByText("Theta Terminal v3 answering on port 25503").waitFor();
  const missing = await missing_commands(page, ["load_chain", "cache_usage", "clear_cached_series"]);
  if (missing.length > 0) {
    t.skip(`the core lacks ${missing.join(", ")}`);
    return;
  }
  await cache.getByText(EMPTY_NOTE).waitFor();

  // A week of five-minute bars, a day per batch: the line moves day by day.
  await set_window(field, "5 min", "2024-01-08", "2024-01-12");
  await record_progress(page);
  await load.click();
  await line.waitFor();
  await shot(page, "data-loading");
  await line.locator(".load-fill").waitFor();
  await shot(page, "data-progress");
  await line.waitFor({ state: "detached" });
  assert.equal(await tab_error.count(), 0, await tab_error.allInnerTexts().then(String));
  const week = await page.evaluate(() => window.__progress);
  assert.equal(week[0].text, "Checking what is already on this machine.");
  const counts = week.map(({ text }) => days_of(text)).filter(Boolean);
  assert.ok(counts.length > 0, JSON.stringify(week));
  assert.ok(counts.every(({ total }) => total === 5), JSON.stringify(week));
  const done = counts.map((count) => count.done);
  assert.deepEqual(done, [...done].sort((a, b) => a - b), "days done never go back");
  assert.ok(done[0] === 0 && done.at(-1) >= 3, `the line moved: ${done}`);
  assert.ok(
    week.some(({ width }) => width !== null && parseFloat(width) > 0),
    "the fill grows",
  );
  const loaded = await facts(tab);
  assert.deepEqual([loaded.Root, loaded.Window, loaded.Source], [
    "SPXW",
    "2024-01-08 → 2024-01-12",
    "downloaded via Terminal v3",
  ]);
  assert.match(loaded.Bars, /^[\d,]+$/);
  assert.match(await tab.locator(".detail strong").innerText(), /^SPXW · [\d,]+ bars · [\d,]+ quotes$/);
  assert.match(
    await tab.locator(".detail .muted").innerText(),
    /^\d+ expiries on SPX, 09:30 to 16:00 ET, downloaded via Terminal v3$/,
  );
  const rows = cache.locator("tbody tr");
  await rows.first().waitFor();
  assert.deepEqual(await rows.first().locator("td").allInnerTexts().then((cells) => cells.slice(0, 3)), [
    "SPXW · 5 min",
    "2024-01-08 → 2024-01-12",
    "5",
  ]);
  await shot(page, "data-loaded");

  // Another window, fifteen-minute bars over ten calendar days, stopped once a day is in.
  await set_window(field, "15 min", "2024-01-15", "2024-01-24");
  await record_progress(page);
  await load.click();
  await page.waitForFunction(() =>
    window.__progress.some(({ text }) => /^[1-9]\d* of 10 days · /.test(text)),
  );
  await cancel.click();
  assert.equal(await cancel.innerText(), "Stopping…");
  await shot(page, "data-stopping");
  await tab_error.getByText(CANCELLED).waitFor();
  assert.equal(await line.count(), 0);
  assert.equal((await facts(tab)).Window, "2024-01-08 → 2024-01-12", "a stopped load keeps the chain");
  await rows.nth(1).waitFor();
  const partial = (await cache_usage(page)).find((series) => series.key.interval_minutes === 15);
  assert.ok(partial.days >= 1 && partial.days < 10, `days kept: ${partial.days}`);
  assert.deepEqual(
    await rows.locator("td:first-child").allInnerTexts(),
    ["SPXW · 5 min", "SPXW · 15 min"],
    "the stopped window's days are listed",
  );
  await shot(page, "data-cancelled");

  // Loading it again fetches only the rest.
  await record_progress(page);
  await load.click();
  await line.waitFor({ state: "detached" });
  assert.equal(await tab_error.count(), 0);
  const rest = (await page.evaluate(() => window.__progress)).map(({ text }) => days_of(text)).find(Boolean);
  assert.deepEqual(rest, { done: 0, total: 10 - partial.days });
  assert.deepEqual(
    [(await facts(tab)).Window, (await facts(tab)).Source],
    ["2024-01-15 → 2024-01-24", `${partial.days} cached, ${10 - partial.days} via Terminal v3`],
  );

  // The cache alone: the same window is all there, a later one is not.
  await choose("Cached only");
  await record_progress(page);
  await load.click();
  await line.waitFor({ state: "detached" });
  assert.equal((await facts(tab)).Source, "all from cache");
  assert.deepEqual(
    [...new Set((await page.evaluate(() => window.__progress)).map(({ text }) => text))],
    ["Checking what is already on this machine."],
    "a load from the cache sends no progress",
  );
  await set_window(field, "15 min", "2024-01-25", "2024-01-26");
  await load.click();
  await tab_error.getByText(NO_SOURCE).waitFor();
  assert.equal((await facts(tab)).Source, "all from cache");
  await shot(page, "data-cache");

  // A back-test runs on the loaded chain, its trades inside the window.
  const backtests = page.locator('section[aria-label="Backtests"]');
  await page.locator(".tabs .tab", { hasText: "Backtests" }).click();
  assert.deepEqual(
    [(await facts(backtests)).Root, (await facts(backtests)).Window],
    ["SPXW", "2024-01-15 → 2024-01-24"],
  );
  await backtests.getByRole("button", { name: "Run backtest" }).click();
  await backtests.locator(".stats .stat").first().waitFor();
  assert.equal(await backtests.locator(":scope .panel > .error").count(), 0);
  const entries = await backtests.locator("tbody tr td:nth-child(2)").allInnerTexts();
  assert.ok(entries.length > 0, "the chain gives trades");
  for (const entry of entries) {
    const day = entry.slice(0, 10);
    assert.ok(day >= "2024-01-15" && day <= "2024-01-24", entry);
  }
  await shot(page, "data-backtest");

  // Clearing each series, down to the empty note.
  await page.locator(".tabs .tab", { hasText: "Data" }).click();
  const aside = cache.locator(".block-head .muted");
  assert.match(await aside.innerText(), /^[\d.]+ [KM]?B across 2 series$/);
  await cache.locator("tbody tr", { hasText: "SPXW · 15 min" }).getByRole("button", { name: "Clear" }).click();
  await aside.getByText(/ across 1 series$/).waitFor();
  assert.deepEqual(await rows.locator("td:first-child").allInnerTexts(), ["SPXW · 5 min"]);
  await rows.first().getByRole("button", { name: "Clear" }).click();
  await cache.getByText(EMPTY_NOTE).waitFor();
  assert.equal(await aside.count(), 0);
  assert.deepEqual(await cache_usage(page), []);
  await shot(page, "data-cleared");
  assert.deepEqual(await problems(), []);
});

test("the Databento key: refused and kept typed, saved trimmed and owner-only, cleared", async () => {
  const { page, source, choose, problems } = await open_data();
  await choose("Databento");
  const status = source.locator(".status");
  const input = source.locator(".key-row input");
  const save = source.locator(".key-row .toggle");
  const box_error = source.locator(".error");
  const file = join(host.dataDir, "data-settings.json");
  await status.getByText("No Databento key saved").waitFor();

  await input.fill(" db-not-this-one ");
  await save.click();
  await box_error.getByText(KEY_REFUSED).waitFor();
  assert.equal(await input.inputValue(), " db-not-this-one ");
  assert.equal(await status.innerText(), "No Databento key saved");
  await shot(page, "data-key-refused");

  await input.fill(`  ${KEY}\t`);
  await save.click();
  await status.getByText("Databento key saved, OPRA history available").waitFor();
  assert.equal(await input.inputValue(), "");
  assert.equal(await box_error.count(), 0);
  assert.equal(JSON.parse(await readFile(file, "utf8")).databento_key, KEY);
  assert.equal((await stat(file)).mode & 0o777, 0o600);
  await shot(page, "data-key-saved");

  await source.getByRole("button", { name: "Clear key" }).click();
  await status.getByText("No Databento key saved").waitFor();
  assert.ok(!(await readFile(file, "utf8")).includes(KEY));
  assert.equal(await input.getAttribute("placeholder"), "db-…");
  assert.ok(!(await page.content()).includes(KEY), "the key is nowhere in the page");
  await shot(page, "data-key-cleared");
  assert.deepEqual(await problems(), []);
});
