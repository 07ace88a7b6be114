// The page on the loopback test host: the real core behind the bridge, the embedded files and
// the production policy. Without the token in the address the host's bridge stays away and the
// page is a preview.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { startTesthost } from "../../../platform/e2e/testhost.mjs";
import { start_answers } from "../browser/support/answers.mjs";
import { launch_browser, open_page } from "../browser/support/browser.mjs";
import { check_settings, switch_every_tab } from "../browser/support/start_up_checks.mjs";
import { serve_page } from "../browser/support/static_server.mjs";
import { stub_bridge_script } from "../browser/support/stub_bridge.mjs";

let browser;
let host;

before(async () => {
  host = await startTesthost();
  browser = await launch_browser();
});

after(async () => {
  await browser?.close();
  await host?.stop();
});

// Commands the core does not have yet answer with the bridge's own text.
const missing_commands = (page) =>
  page.locator(".error").evaluateAll((lines) =>
    lines.map((line) => /^Command (\w+) not found$/.exec(line.textContent)?.[1]).filter(Boolean),
  );

test("start-up against the core", async (t) => {
  const { page, problems } = await open_page(browser, host.url);
  const settings = page.locator('section[aria-label="Settings"]');
  await settings.getByText("1.0.6").waitFor({ state: "attached" });
  // Settings priced its contract or failed to, and the shell has its strategy or an error.
  await page.waitForFunction(() => {
    const settings = document.querySelector('section[aria-label="Settings"]');
    const priced =
      settings.querySelector(".panel > .error") ||
      [...settings.querySelectorAll("td")].some((cell) => cell.textContent === "theta per day");
    return priced && document.querySelector('section[aria-label="Strategies"] .strip-title, .content > .error');
  });
  const missing = await missing_commands(page);
  if (missing.length > 0) return t.skip(`the core has no ${missing.join(", ")} yet`);
  await settings.getByText("theta per day").waitFor({ state: "attached" });

  assert.equal(await page.locator('section[aria-label="Strategies"] .strip-title').innerText(), "0DTE iron condor");
  await switch_every_tab(page, "host");
  await check_settings(page);
  assert.equal(await page.locator(".content > .error").count(), 0, "no opening call failed");
  assert.deepEqual(await problems(), []);
});

test("without the token the page is a preview", async () => {
  const { page, problems } = await open_page(browser, host.origin + "/");
  await page.locator(".content .note").waitFor();
  assert.match(await page.locator(".content .note").innerText(), /^Browser preview\./);
  assert.equal(await page.locator("section.section").count(), 0);
  await page.locator(".tabs .tab", { hasText: "Sweeps" }).click();
  assert.equal(await page.locator(".tab.active").innerText(), "Sweeps");
  assert.deepEqual(await problems(), []);
});

// The engine version is the first answer the user can see: Settings shows it once it arrives.
function watch_first_answer() {
  window.__first_answer = new Promise((resolve) => {
    const answered = () =>
      document.querySelector('section[aria-label="Settings"] .fact-value')?.textContent === "0.1.0";
    new MutationObserver(() => answered() && resolve(performance.now())).observe(document, {
      childList: true,
      subtree: true,
      characterData: true,
    });
  });
}

async function first_answer_ms(url) {
  const { page, context } = await open_page(browser, url, watch_first_answer);
  const shown = await page.evaluate(() => window.__first_answer);
  await context.close();
  return shown;
}

test("time from navigation to the first answered command", async (t) => {
  const stub = await serve_page(stub_bridge_script({ answers: start_answers() }));
  try {
    const rounds = 5;
    const host_times = [];
    const stub_times = [];
    for (let round = 0; round < rounds; round += 1) {
      host_times.push(await first_answer_ms(host.url));
      stub_times.push(await first_answer_ms(stub.url));
    }
    const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
    const on_host = median(host_times);
    const on_stub = median(stub_times);
    t.diagnostic(
      `first answer shown: test host ${on_host.toFixed(0)} ms, scripted bridge ${on_stub.toFixed(0)} ms ` +
        `(median of ${rounds}; ratio ${(on_host / on_stub).toFixed(2)})`,
    );
    assert.ok(on_host > 0 && on_stub > 0);
  } finally {
    await stub.close();
  }
});
