// The frame and its opening calls against a scripted bridge.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { CHAIN, start_answers } from "./support/answers.mjs";
import { backtest_result } from "./support/backtest_result.mjs";
import { launch_browser, open_page } from "./support/browser.mjs";
import { check_settings, switch_every_tab, visible_sections } from "./support/start_up_checks.mjs";
import { serve_page } from "./support/static_server.mjs";
import { stub_bridge_script } from "./support/stub_bridge.mjs";

let browser;
const servers = [];

before(async () => {
  browser = await launch_browser();
});

after(async () => {
  await browser?.close();
  await Promise.all(servers.map((server) => server.close()));
});

async function open_with(stub) {
  const server = await serve_page(stub_bridge_script(stub));
  servers.push(server);
  return open_page(browser, server.url);
}

const calls = (page) => page.evaluate(() => window.__stub.calls);

test("start-up: five tabs, opening calls, versions and the reference price", async () => {
  const { page, problems } = await open_with({ answers: start_answers() });

  await page.getByText("0.6368").waitFor({ state: "attached" });
  const made = await calls(page);
  const names = made.map((call) => call.cmd);
  assert.deepEqual(names, [...new Set(names)], "no opening call is made twice");
  for (const name of ["engine_version", "default_strategy", "loaded_chain", "price_option", "app_version"]) {
    assert.ok(names.includes(name), name);
  }
  assert.ok(!names.includes("update_check"), "no update check without the user");
  assert.deepEqual(made.find((call) => call.cmd === "price_option").args, {
    req: { option_type: "call", spot: 100, strike: 100, years_to_expiry: 1, sigma: 0.2, rate: 0.05, dividend_yield: 0 },
  });

  assert.equal(await page.locator("section.section").count(), 5, "all five tabs mount at start");
  assert.deepEqual(await visible_sections(page), ["Strategies"]);
  assert.equal(await page.locator(".strip-title").first().innerText(), "0DTE iron condor");

  await switch_every_tab(page, "tab");
  await check_settings(page);
  assert.deepEqual(await problems(), []);
});

test("the shell error shows the last opening failure to arrive", async () => {
  const { page, problems } = await open_with({
    answers: start_answers({
      engine_version: [{ ok: false, val: { detail: "no version", error: "internal" } }],
      default_strategy: [{ ok: false, val: "Command default_strategy not found" }],
      price_option: [{ ok: false, val: { detail: "pricing fault", error: "internal" } }],
    }),
    held: ["engine_version", "default_strategy"],
  });
  await page.waitForFunction(() => window.__stub.pending_count("default_strategy") === 1);

  await page.evaluate(() => window.__stub.release("default_strategy"));
  await page.locator(".content > .error").getByText("Command default_strategy not found").waitFor();
  await page.evaluate(() => window.__stub.release("engine_version"));
  await page.locator(".content > .error").getByText("Internal error (no version).").waitFor();
  assert.equal(await page.locator(".content > .error").count(), 1);

  assert.equal(await page.locator('section[aria-label="Strategies"]').innerText(), "Loading strategy…");
  assert.equal(await page.locator('section[aria-label="Backtests"] .strip-title').innerText(), "No strategy");

  const settings = page.locator('section[aria-label="Settings"]');
  assert.equal(await settings.locator(":scope .panel > .error").innerText(), "Internal error (pricing fault).");
  assert.equal(await settings.getByText("Options engine").count(), 0, "no reference block without a price");
  assert.equal(await settings.locator(".fact-value").innerText(), "…");
  assert.deepEqual(await problems(), []);
});

test("a chain held at start shows its facts", async () => {
  const { page, problems } = await open_with({ answers: start_answers({ loaded_chain: [{ ok: true, val: CHAIN }] }) });
  const facts = page.locator('section[aria-label="Backtests"] .strip-head .fact');
  await facts.first().waitFor({ state: "attached" });
  assert.deepEqual(await facts.evaluateAll((items) => items.map((item) => item.textContent)), [
    "RootSPXW",
    "Window2024-10-04 → 2024-10-08",
    "Bars1,300",
    "Source2 cached, 3 via Terminal v3",
  ]);
  assert.deepEqual(await problems(), []);
});

test("the top bar stays while the content scrolls", async () => {
  const { page, problems } = await open_with({ answers: start_answers() });
  await page.setViewportSize({ width: 900, height: 320 });
  await page.locator(".tabs .tab", { hasText: "Settings" }).click();
  await page.getByText("theta per day").waitFor();
  const scrolled = await page.locator(".content").evaluate((content) => {
    content.scrollTop = content.scrollHeight;
    return content.scrollTop;
  });
  assert.ok(scrolled > 0, "the content area scrolls");
  const top = await page.locator(".topbar").evaluate((bar) => bar.getBoundingClientRect().top);
  assert.equal(top, 0);
  assert.deepEqual(await problems(), []);
});

test("each tab keeps its own scroll position; a first visit opens at the top", async () => {
  const { page, problems } = await open_with({
    answers: start_answers({ run_synthetic_backtest: [{ ok: true, val: backtest_result() }] }),
  });
  await page.setViewportSize({ width: 1024, height: 700 });
  const content = page.locator("main.content");
  const scroll_top = () => content.evaluate((area) => area.scrollTop);
  const show = (name) => page.locator(".tabs .tab", { hasText: name }).click();
  const scroll_to = (top) => content.evaluate((area, top) => (area.scrollTop = top), top);

  await page.locator(".strip-title").first().waitFor();
  await scroll_to(250);
  await show("Backtests");
  assert.equal(await scroll_top(), 0, "a first visit opens at the top");
  await page.getByRole("button", { name: "Run backtest" }).click();
  await page.locator(".stats").waitFor();
  const bottom = await content.evaluate((area) => (area.scrollTop = area.scrollHeight));
  const backtests_top = await scroll_top();
  assert.ok(backtests_top > 1000, `scrolled far down (${bottom})`);

  await show("Strategies");
  assert.equal(await scroll_top(), 250);
  await show("Sweeps");
  assert.equal(await scroll_top(), 0);
  await show("Backtests");
  assert.equal(await scroll_top(), backtests_top);
  await show("Strategies");
  assert.equal(await scroll_top(), 250);
  assert.equal(await page.getByRole("button", { name: "Save strategy" }).isVisible(), true);
  assert.deepEqual(await problems(), []);
});
