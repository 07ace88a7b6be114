// What a freshly opened page shows once the core has answered its opening calls, checked the same
// way against the scripted bridge and against the test host.
import assert from "node:assert/strict";
import { screenshot_path } from "./browser.mjs";

export const TAB_NAMES = ["Strategies", "Backtests", "Sweeps", "Data", "Settings"];

// The Settings rows once the application version and the reference price are in.
export const SETTINGS_ROWS = [
  ["Kestrune", "1.0.6"],
  ["Available", "not checked"],
  ["ATM call, S=K=100, T=1y, sigma=0.20, r=5%", "10.4506"],
  ["delta", "0.6368"],
  ["theta per day", "-0.0176"],
];

export function visible_sections(page) {
  return page
    .locator("section.section")
    .evaluateAll((all) => all.filter((section) => section.offsetHeight > 0).map((s) => s.getAttribute("aria-label")));
}

// Presses every tab button in turn: only that tab shows. Each tab is saved as a screenshot.
export async function switch_every_tab(page, screenshot_prefix) {
  for (const name of TAB_NAMES) {
    await page.locator(".tabs .tab", { hasText: name }).click();
    assert.deepEqual(await visible_sections(page), [name]);
    assert.equal(await page.locator(".tab.active").innerText(), name);
    await page.screenshot({ path: screenshot_path(`${screenshot_prefix}-${name.toLowerCase()}`), fullPage: true });
  }
}

export async function check_settings(page) {
  const settings = page.locator('section[aria-label="Settings"]');
  assert.equal(await settings.locator(".fact").innerText(), "Engine\n0.1.0");
  const rows = await settings
    .locator("tbody tr")
    .evaluateAll((rows) => rows.map((row) => [...row.cells].map((cell) => cell.textContent)));
  assert.deepEqual(rows, SETTINGS_ROWS);
}
