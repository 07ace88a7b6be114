// Headless Debian chromium driven by playwright-core, set up as every browser test of the
// project runs it: en-US, a time zone west of UTC, no network of its own.
import { chromium } from "playwright-core";

export const chromiumFlags = [
  "--no-sandbox",
  "--disable-gpu",
  "--disable-background-networking",
  "--disable-component-update",
  "--no-first-run",
  "--disable-sync",
];

export async function openBrowser() {
  const browser = await chromium.launch({
    executablePath: process.env.KESTRUNE_CHROMIUM ?? "/usr/bin/chromium",
    headless: true,
    args: chromiumFlags,
  });
  const context = await browser.newContext({
    locale: "en-US",
    timezoneId: "America/Los_Angeles",
  });
  return { browser, context };
}
