// The number inputs and the exports row, mounted alone on the built stylesheet.
import assert from "node:assert/strict";
import { fileURLToPath } from "node:url";
import { after, before, test } from "node:test";
import * as esbuild from "esbuild";
import { launch_browser, open_page } from "./support/browser.mjs";
import { serve_page } from "./support/static_server.mjs";

let browser;
let server;
let opened;

before(async () => {
  const bundle = await esbuild.build({
    entryPoints: [fileURLToPath(new URL("harness/blocks_harness.tsx", import.meta.url))],
    bundle: true,
    format: "esm",
    write: false,
    jsx: "automatic",
    jsxImportSource: "preact",
  });
  server = await serve_page(null, { "/assets/index.js": bundle.outputFiles[0].text });
  browser = await launch_browser();
  opened = await open_page(browser, server.url);
});

after(async () => {
  await browser?.close();
  await server?.close();
});

const input = (id) => opened.page.locator(`#${id} input`);
const shown = (id) => opened.page.locator(`#${id} output`).innerText();

// Types into an input and waits until the page has run its effects: Preact runs them after the
// next frame, so two frames and a task later the text shown is final.
async function type(id, text) {
  await input(id).fill(text);
  await effects_run();
}

function effects_run() {
  return opened.page.evaluate(
    () =>
      new Promise((resolve) =>
        requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(() => setTimeout(resolve)))),
      ),
  );
}

test("number_input keeps a half-typed text and follows outside changes", async () => {
  assert.equal(await input("capital").getAttribute("inputmode"), "decimal");
  assert.equal(await input("capital").inputValue(), "100000");
  const table = [
    ["1.", "1.", "1"],
    ["1.5", "1.5", "1.5"],
    ["-", "-", "1.5"],
    ["-3", "0", "0"],
    ["abc", "abc", "0"],
    ["  7 ", "  7 ", "7"],
  ];
  for (const [typed, text, value] of table) {
    await type("capital", typed);
    assert.equal(await input("capital").inputValue(), text, `text after ${typed}`);
    assert.equal(await shown("capital"), value, `value after ${typed}`);
  }
  await type("capital", "abc");
  await opened.page.locator("#capital button").click();
  await effects_run();
  assert.equal(await input("capital").inputValue(), "5");
});

test("a whole input rounds and raises to its minimum", async () => {
  const table = [
    ["2.5", "3", "3"],
    ["0", "1", "1"],
    ["4.", "4.", "4"],
  ];
  for (const [typed, text, value] of table) {
    await type("quantity", typed);
    assert.equal(await input("quantity").inputValue(), text, `text after ${typed}`);
    assert.equal(await shown("quantity"), value, `value after ${typed}`);
  }
});

test("optional inputs: blank is off", async () => {
  assert.equal(await input("target").getAttribute("placeholder"), "off");
  await type("target", "  ");
  assert.equal(await shown("target"), "null");
  assert.equal(await input("target").inputValue(), "  ");
  await type("target", "75");
  assert.equal(await shown("target"), "75");
  await type("time", " ");
  assert.equal(await shown("time"), "null");
  await type("time", " 16:00");
  assert.equal(await shown("time"), '" 16:00"');
});

test("the exports row: one export at a time, then its path, nothing, or its failure", async () => {
  const { page } = opened;
  const buttons = page.locator(".exports button");
  const settle = (outcome) => page.evaluate((outcome) => window.__settle_export(outcome), outcome);
  const row_text = () => page.locator(".exports").innerText();

  await buttons.first().click();
  assert.deepEqual(await buttons.evaluateAll((all) => all.map((b) => b.ariaDisabled === "true")), [true, true]);
  await settle({ ok: true, val: "/home/me/a-very-long-folder-name/trades.csv" });
  await page.locator(".exports .path").waitFor();
  assert.equal(await page.locator(".exports .path").innerText(), "Saved to /home/me/a-very-long-folder-name/trades.csv");
  assert.deepEqual(await buttons.evaluateAll((all) => all.map((b) => b.ariaDisabled === "true")), [false, false]);

  await buttons.nth(1).click();
  assert.equal(await page.locator(".exports .path").count(), 0, "pressing clears the previous path");
  await settle({ ok: false, val: { detail: "disk full", error: "save" } });
  await page.locator(".exports .error").waitFor();
  assert.equal(await page.locator(".exports .error").innerText(), "Could not save the file (disk full).");

  await buttons.first().click();
  await settle({ ok: true, val: null });
  await page.waitForFunction(() => document.querySelector(".exports button").ariaDisabled !== "true");
  assert.equal((await row_text()).replace(/\s+/g, " ").trim(), "Export trades Export stats");
  assert.deepEqual(await opened.problems(), []);
});

test("disabled buttons do not change on hover, enabled ones do", async () => {
  const { page } = opened;
  const look = (index) =>
    page.locator("#buttons button").nth(index).evaluate((button) => {
      const style = getComputedStyle(button);
      return `${style.backgroundColor} ${style.borderColor} ${style.filter} ${style.opacity}`;
    });
  for (const index of [0, 1, 2]) {
    await page.mouse.move(0, 0);
    const before = await look(index);
    await page.locator("#buttons button").nth(index).hover({ force: true });
    const hovered = await look(index);
    if (index < 2) assert.equal(hovered, before, `disabled button ${index}`);
    else assert.notEqual(hovered, before, "an enabled toggle lights up");
  }
});
