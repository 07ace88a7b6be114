// The Settings tab's update states against a scripted updater.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { start_answers } from "./support/answers.mjs";
import { launch_browser, open_page, screenshot_path } from "./support/browser.mjs";
import { serve_page } from "./support/static_server.mjs";
import { stub_bridge_script } from "./support/stub_bridge.mjs";

let browser;
let server;

before(async () => {
  const answers = start_answers({
    update_check: [
      { ok: true, val: null },
      { ok: false, val: { detail: "update server unreachable", error: "internal" } },
      { ok: true, val: { version: "9.9.9", current_version: "1.0.6", date: "2026-12-01", body: "notes" } },
    ],
    update_install: [{ ok: true, val: null }],
    app_restart: [{ ok: false, val: "restart refused" }],
  });
  server = await serve_page(stub_bridge_script({ answers, held: ["update_check", "update_install"] }));
  browser = await launch_browser();
});

after(async () => {
  await browser?.close();
  await server?.close();
});

test("check, fail, find, download, restart", async () => {
  const { page, problems } = await open_page(browser, server.url);
  await page.locator(".tabs .tab", { hasText: "Settings" }).click();
  const settings = page.locator('section[aria-label="Settings"]');
  const button = settings.locator(".toolbar button");
  const available = settings.locator("tbody tr", { hasText: "Available" }).locator("td.num");
  const release = (cmd) => page.evaluate((cmd) => window.__stub.release(cmd), cmd);
  const send = (message) => page.evaluate((message) => window.__stub.send("update_install", message), message);
  await settings.getByText("1.0.6").waitFor();

  // No newer version.
  await button.click();
  assert.equal(await button.innerText(), "Checking…");
  assert.equal(await button.isDisabled(), true);
  await release("update_check");
  await available.getByText("up to date").waitFor();
  assert.equal(await button.innerText(), "Check for updates");
  assert.equal(await button.isEnabled(), true);

  // A failed check.
  await button.click();
  await release("update_check");
  await settings.locator(".error").getByText("Internal error (update server unreachable).").waitFor();
  assert.equal(await available.innerText(), "not checked");
  assert.equal(await button.innerText(), "Check for updates");

  // An update found, downloaded and installed.
  await button.click();
  await release("update_check");
  await button.getByText("Install 9.9.9").waitFor();
  assert.equal(await available.innerText(), "9.9.9");
  assert.equal(await settings.locator(".error").count(), 0);
  assert.equal(await button.getAttribute("class"), "run");

  await button.click();
  const progress = settings.locator(".toolbar .muted");
  await progress.getByText("Downloading 0%").waitFor();
  assert.equal(await button.isDisabled(), true);
  await send({ event: "Started", data: { contentLength: 1000 } });
  await send({ event: "Progress", data: { chunkLength: 250 } });
  await progress.getByText("Downloading 25%").waitFor();
  await send({ event: "Progress", data: { chunkLength: 500 } });
  await progress.getByText("Downloading 75%").waitFor();
  assert.equal(await available.innerText(), "9.9.9");
  await page.screenshot({ path: screenshot_path("settings-downloading") });
  await send({ event: "Finished" });
  await release("update_install");
  await button.getByText("Restart to finish").waitFor();
  assert.equal(await progress.count(), 0);

  // A failed restart shows nothing.
  await button.click();
  await page.waitForFunction(() => window.__stub.calls.some((call) => call.cmd === "app_restart"));
  const install_call = await page.evaluate(() => window.__stub.calls.find((call) => call.cmd === "update_install"));
  assert.deepEqual(install_call.args, { onEvent: { __channel: 1 } });
  assert.equal(await button.innerText(), "Restart to finish");
  assert.equal(await settings.locator(".error").count(), 0);
  assert.deepEqual(await problems(), []);
});

test("a download of unknown size stays at 0%", async () => {
  const found = { version: "9.9.9", current_version: "1.0.6", date: "2026-12-01", body: "" };
  const answers = start_answers({ update_check: [{ ok: true, val: found }], update_install: [{ ok: true, val: null }] });
  const own_server = await serve_page(stub_bridge_script({ answers, held: ["update_install"] }));
  try {
    const { page, problems } = await open_page(browser, own_server.url);
    await page.locator(".tabs .tab", { hasText: "Settings" }).click();
    const button = page.locator('section[aria-label="Settings"] .toolbar button');
    await button.click();
    await button.getByText("Install 9.9.9").click();
    const send = (message) => page.evaluate((message) => window.__stub.send("update_install", message), message);
    await send({ event: "Started", data: { contentLength: null } });
    await send({ event: "Progress", data: { chunkLength: 4096 } });
    await send({ event: "Finished" });
    const progress = page.locator('section[aria-label="Settings"] .toolbar .muted');
    assert.equal(await progress.innerText(), "Downloading 0%");
    await page.evaluate(() => window.__stub.release("update_install"));
    await button.getByText("Restart to finish").waitFor();
    assert.deepEqual(await problems(), []);
  } finally {
    await own_server.close();
  }
});
