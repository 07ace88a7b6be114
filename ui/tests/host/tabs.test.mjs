// The Strategies and Backtests tabs on the loopback test host, with the real core behind the
// bridge: the library file, a synthetic back-test, the CSV exports and a refused run.
import assert from "node:assert/strict";
import { mkdir, mkdtemp, readFile, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { startTesthost } from "../../../platform/e2e/testhost.mjs";
import { DEFAULT_STRATEGY } from "../browser/support/answers.mjs";
import { launch_browser, open_page, screenshot_path } from "../browser/support/browser.mjs";

let browser;
let host;
let save_dir;

// A saved strategy the editor cannot make: the core refuses to run it.
const NO_LEGS = { ...DEFAULT_STRATEGY, name: "No legs", legs: [] };

before(async () => {
  save_dir = await mkdtemp(join(tmpdir(), "kestrune-exports-"));
  host = await startTesthost(["--save-dir", save_dir]);
  await mkdir(host.dataDir, { recursive: true, mode: 0o700 });
  await writeFile(join(host.dataDir, "strategies.json"), JSON.stringify([NO_LEGS], null, 2));
  browser = await launch_browser();
});

after(async () => {
  await browser?.close();
  await host?.stop();
  await rm(save_dir, { recursive: true, force: true });
});

async function open() {
  const opened = await open_page(browser, host.url);
  opened.page.on("dialog", (dialog) => dialog.accept());
  const strategies = opened.page.locator('section[aria-label="Strategies"]');
  await strategies.locator(".strip-title").getByText(DEFAULT_STRATEGY.name).waitFor();
  await strategies.locator(".strip-head").getByText("1 saved").waitFor();
  return { ...opened, strategies, backtests: opened.page.locator('section[aria-label="Backtests"]') };
}

const fact = (tab, label) => tab.locator(".strip-head .fact", { hasText: label }).locator(".fact-value");
const saved_names = async () =>
  JSON.parse(await readFile(join(host.dataDir, "strategies.json"), "utf8")).map((entry) => entry.name);

test("edit, save and delete a strategy in the library file", async () => {
  const { page, strategies, problems } = await open();
  const name = strategies.locator("label.field", { hasText: "Name" }).locator("input");
  await name.fill("Host condor");
  assert.equal(await fact(strategies, "State").innerText(), "unsaved changes");

  await strategies.getByRole("button", { name: "Save strategy" }).click();
  await fact(strategies, "Library").getByText("2 saved").waitFor();
  assert.equal(await fact(strategies, "State").innerText(), "saved", "the core's answer compares equal");
  assert.deepEqual(await strategies.locator(".block-head select option").allInnerTexts(), [
    "Host condor",
    "No legs",
  ]);
  assert.deepEqual(await saved_names(), ["Host condor", "No legs"]);
  await page.screenshot({ path: screenshot_path("host-strategies-saved") });

  await strategies.getByRole("button", { name: "Delete" }).click();
  await fact(strategies, "Library").getByText("1 saved").waitFor();
  await strategies.locator(".strip-title").getByText("No legs").waitFor();
  assert.deepEqual(await saved_names(), ["No legs"]);
  assert.deepEqual(await problems(), []);
});

test("a synthetic back-test, every view, the trades, the exports and a refused run", async () => {
  const { page, strategies, backtests, problems } = await open();
  await page.locator(".tabs .tab", { hasText: "Backtests" }).click();
  await backtests.getByRole("button", { name: "Run backtest" }).click();
  await backtests.locator(".stats .stat").first().waitFor();
  assert.equal(await backtests.locator(".stats .stat").count(), 8);
  assert.equal(await backtests.locator(":scope .panel > .error").count(), 0);

  const select = backtests.locator(".block-head select");
  for (const [view, drawn] of [
    ["equity", "svg.curve path.equity"],
    ["drawdown", "svg.curve path.underwater-edge"],
    ["monthly", ".months .month"],
    ["distribution", "svg.curve rect.bar"],
    ["exits", ".breakdown .breakdown-row"],
  ]) {
    await select.selectOption(view);
    await backtests.locator(drawn).first().waitFor();
    await page.screenshot({ path: screenshot_path(`host-backtests-${view}`), fullPage: true });
  }
  const heading = await backtests.locator("h2", { hasText: "Trades" }).innerText();
  const count = Number(/^Trades \(([\d,]+)\)$/.exec(heading)[1].replaceAll(",", ""));
  assert.ok(count > 0, heading);
  assert.equal(await backtests.locator("tbody tr").count(), Math.min(count, 300));

  const exports = backtests.locator(".exports");
  for (const kind of ["trades", "equity", "stats"]) {
    const path = join(save_dir, `${kind}.csv`);
    await exports.getByRole("button", { name: `Export ${kind}` }).click();
    await exports.getByText(`Saved to ${path}`).waitFor();
    const lines = (await readFile(path, "utf8")).trim().split("\n");
    assert.ok(lines.length >= 2, `${kind}.csv holds a header and rows`);
  }
  const trade_rows = (await readFile(join(save_dir, "trades.csv"), "utf8")).trim().split("\n").length - 1;
  assert.ok(trade_rows >= count, "every trade is exported, not only the rows shown");

  // The library's strategy without legs: the core refuses it and the previous result stays.
  await page.locator(".tabs .tab", { hasText: "Strategies" }).click();
  await strategies.locator(".block-head select").selectOption("No legs");
  await page.locator(".tabs .tab", { hasText: "Backtests" }).click();
  await backtests.locator(".strip-title").getByText("No legs").waitFor();
  await backtests.getByRole("button", { name: "Run backtest" }).click();
  await backtests.locator(":scope .panel > .error").getByText("No legs.").waitFor();
  assert.equal(await backtests.locator(".stats .stat").count(), 8);
  assert.equal(await backtests.locator("h2", { hasText: "Trades" }).innerText(), heading);
  assert.deepEqual(await problems(), []);
});
