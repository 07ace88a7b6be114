// The Settings tab's update flow on a copy of the loopback test host, against the fake update
// server: the copy is checked, replaced by the update (a byte copy of the host, so the replaced
// file must still run) and restarted into; a badly signed update leaves the copy untouched.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { copyFile, mkdtemp, readFile, rm, stat } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createInterface } from "node:readline";
import { after, before, test } from "node:test";
import { hostLine, program as testhost, startTesthost } from "../../../platform/e2e/testhost.mjs";
import { launch_browser, open_page, screenshot_path } from "../browser/support/browser.mjs";

const fake_server = process.env.KESTRUNE_FAKE_UPDATE_SERVER;
if (!fake_server) throw new Error("KESTRUNE_FAKE_UPDATE_SERVER must name kestrune-fake-update-server");

let browser;
let folder;

before(async () => {
  folder = await mkdtemp(join(tmpdir(), "kestrune-update-"));
  browser = await launch_browser();
});

after(async () => {
  await browser?.close();
  await rm(folder, { recursive: true, force: true });
});

// Serves the test host's own bytes as version 1.0.7; gives the manifest URL and key.
async function start_fake(fault) {
  const args = ["--payload", testhost, "--version", "1.0.7", ...(fault ? ["--fault", fault] : [])];
  const child = spawn(fake_server, args, { stdio: ["pipe", "pipe", "inherit"] });
  const line = await new Promise((resolve, reject) => {
    createInterface({ input: child.stdout }).once("line", resolve);
    child.once("exit", (code) => reject(new Error(`the fake update server exited with ${code}`)));
  });
  const [url, key] = line.split(" ");
  return { url, key, stop: () => child.stdin.end() };
}

// A copy of the host that an update may replace, started with both update seams.
async function start_copy(name, fake) {
  const copy = join(folder, name);
  await copyFile(testhost, copy);
  const host = await startTesthost(["--update-url", fake.url, "--update-key", fake.key], { program: copy });
  return { copy, host };
}

// Records every "Downloading n%" the toolbar shows, however briefly.
function watch_download_texts() {
  window.__downloading = [];
  new MutationObserver(() => {
    for (const span of document.querySelectorAll('section[aria-label="Settings"] .toolbar .muted')) {
      const text = span.textContent;
      if (window.__downloading.at(-1) !== text) window.__downloading.push(text);
    }
  }).observe(document, { childList: true, subtree: true, characterData: true });
}

async function open_settings(url) {
  const opened = await open_page(browser, url, watch_download_texts);
  await opened.page.locator(".tabs .tab", { hasText: "Settings" }).click();
  const settings = opened.page.locator('section[aria-label="Settings"]');
  await settings.getByText("1.0.6").waitFor();
  return { ...opened, settings, button: settings.locator(".toolbar button") };
}

test("check, install, restart into the update", async () => {
  const fake = await start_fake();
  const { copy, host } = await start_copy("kestrune-testhost", fake);
  try {
    const before_install = await stat(copy);
    const { page, button, problems } = await open_settings(host.url);

    await button.click();
    await button.getByText("Install 1.0.7").waitFor();
    await button.click();
    await button.getByText("Restart to finish").waitFor();
    const shown = await page.evaluate(() => window.__downloading);
    assert.ok(shown.length > 0, "the download was shown");
    for (const text of shown) assert.match(text, /^Downloading (\d|[1-9]\d|100)%$/);
    await page.screenshot({ path: screenshot_path("host-update-ready") });

    const after_install = await stat(copy);
    assert.notEqual(after_install.ino, before_install.ino, "the copy was replaced, not rewritten");
    assert.equal(after_install.mode & 0o777, before_install.mode & 0o777);
    assert.ok((await readFile(copy)).equals(await readFile(testhost)), "the copy holds the update");

    // The old page loses its host from here on.
    assert.deepEqual(await problems(), []);
    await button.click();
    const restarted = hostLine(await host.nextLine());
    assert.equal(await host.exited, 0, "the old host leaves");
    assert.notEqual(restarted.port, host.port);
    const again = await open_settings(restarted.url);
    await again.settings.getByText("not checked").waitFor();
    assert.deepEqual(await again.problems(), []);
  } finally {
    assert.equal(await host.stop(), 0);
    fake.stop();
  }
});

test("a bad signature is shown and the copy stays as it was", async () => {
  const fake = await start_fake("bad-signature");
  const { copy, host } = await start_copy("kestrune-testhost-bad", fake);
  try {
    const before_install = await stat(copy);
    const { settings, button, problems } = await open_settings(host.url);
    await button.click();
    await button.getByText("Install 1.0.7").waitFor();
    await button.click();
    await settings.locator(".error").getByText("the update's signature does not match the downloaded file").waitFor();
    assert.equal(await button.innerText(), "Check for updates");

    const after_install = await stat(copy);
    assert.equal(after_install.ino, before_install.ino);
    assert.ok((await readFile(copy)).equals(await readFile(testhost)));
    await assert.rejects(stat(`${copy}.update`), { code: "ENOENT" });
    assert.deepEqual(await problems(), []);
  } finally {
    assert.equal(await host.stop(), 0);
    fake.stop();
  }
});
