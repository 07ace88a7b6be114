// Without a bridge the page is a preview: the frame, a note, tab buttons that switch, no calls.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { launch_browser, open_page, screenshot_path } from "./support/browser.mjs";
import { serve_page } from "./support/static_server.mjs";

let browser;
let server;

before(async () => {
  server = await serve_page();
  browser = await launch_browser();
});

after(async () => {
  await browser?.close();
  await server?.close();
});

test("preview mode", async () => {
  const { page, problems } = await open_page(browser, server.url);
  const requests = [];
  page.on("request", (request) => requests.push(request.url()));

  await page.locator(".note").first().waitFor();
  assert.match(await page.locator(".content .note").first().innerText(), /^Browser preview\. \S/);
  assert.equal(await page.locator("section.section").count(), 0, "no tab content mounts");
  assert.equal(await page.evaluate(() => document.title), "Kestrune");
  assert.equal(await page.locator(".wordmark").innerText(), "Kestrune");

  const tabs = page.locator(".tabs .tab");
  assert.deepEqual(await tabs.allInnerTexts(), ["Strategies", "Backtests", "Sweeps", "Data", "Settings"]);
  assert.equal(await page.locator(".tab.active").innerText(), "Strategies");
  await tabs.nth(3).click();
  assert.equal(await page.locator(".tab.active").innerText(), "Data");
  await page.screenshot({ path: screenshot_path("preview") });

  assert.deepEqual(requests, [], "switching tabs calls nothing");
  assert.deepEqual(await problems(), []);
});
