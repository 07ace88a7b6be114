// The bridge as the page sees it through the loopback test host: answers, both rejection
// shapes, and channel messages arriving in order before their call's answer.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";

import { openBrowser } from "./browser.mjs";
import { startTesthost } from "./testhost.mjs";

describe("bridge through the loopback test host", () => {
  let host;
  let browser;
  let page;
  const problems = [];

  before(async () => {
    host = await startTesthost();
    let context;
    ({ browser, context } = await openBrowser());
    page = await context.newPage();
    page.on("pageerror", (error) => problems.push(error.message));
    // The browser asks for /favicon.ico by itself; the page has none.
    page.on("console", (message) => {
      if (message.type() !== "error") return;
      if (message.location().url.endsWith("/favicon.ico")) return;
      problems.push(message.text());
    });
    await page.goto(host.url);
    await page.waitForFunction(() => window.__kestrune !== undefined);
  });

  after(async () => {
    await browser?.close();
    assert.equal(await host?.stop(), 0);
  });

  test("a command answers", async () => {
    assert.equal(await page.evaluate(() => window.__kestrune.invoke("engine_version")), "0.1.0");
  });

  // app_restart really restarts, so it is called where a new host is expected (updates test).
  test("the shell operations answer", async () => {
    const answers = await page.evaluate(() =>
      Promise.all([
        window.__kestrune.invoke("app_version"),
        window.__kestrune.invoke("update_check").catch((text) => `rejected: ${text}`),
        window.__kestrune.invoke("update_install", { onEvent: window.__kestrune.channel(() => {}) })
          .catch((text) => `rejected: ${text}`),
      ]),
    );
    assert.deepEqual(answers, [
      "1.0.6",
      "rejected: this build has no update server configured",
      "rejected: no update has been found to install",
    ]);
  });

  test("the page shows the core's answer", async () => {
    await page.waitForFunction(() => document.body.textContent.includes("0.1.0"));
  });

  test("the token leaves the address bar", async () => {
    assert.equal(await page.evaluate(() => location.hash), "");
  });

  test("a bridge failure rejects with its text", async () => {
    const rejected = await page.evaluate(() =>
      window.__kestrune.invoke("no_such_command", {}).then(
        () => "resolved",
        (value) => value,
      ),
    );
    assert.equal(rejected, "Command no_such_command not found");
  });

  test("an error rejects with its object", async () => {
    const rejected = await page.evaluate(() => {
      const channel = window.__kestrune.channel(() => {});
      const error = { detail: { detail: "x", error: "io" }, error: "store" };
      return window.__kestrune
        .invoke("testhost_echo", { channel, messages: [], reject: error })
        .then(
          () => "resolved",
          (value) => value,
        );
    });
    assert.deepEqual(rejected, { detail: { detail: "x", error: "io" }, error: "store" });
  });

  test("channel messages arrive one at a time, in order, before the answer", async () => {
    const seen = await page.evaluate(async () => {
      const log = [];
      const channel = window.__kestrune.channel((message) => log.push(message));
      const messages = Array.from({ length: 200 }, (_, i) => ({ days_done: i }));
      const answer = await window.__kestrune.invoke("testhost_echo", {
        channel,
        messages,
        answer: "done",
      });
      return { answer, log };
    });
    assert.equal(seen.answer, "done");
    assert.deepEqual(
      seen.log,
      Array.from({ length: 200 }, (_, i) => ({ days_done: i })),
    );
  });

  test("concurrent calls keep their channels apart", async () => {
    const logs = await page.evaluate(async () => {
      const run = async (tag) => {
        const log = [];
        const channel = window.__kestrune.channel((message) => log.push(message));
        const messages = Array.from({ length: 20 }, (_, i) => `${tag}${i}`);
        await window.__kestrune.invoke("testhost_echo", { channel, messages });
        return log;
      };
      return Promise.all([run("a"), run("b"), run("c")]);
    });
    for (const [index, tag] of ["a", "b", "c"].entries()) {
      assert.deepEqual(logs[index], Array.from({ length: 20 }, (_, i) => `${tag}${i}`));
    }
  });

  test("a value that is not a channel is refused by the command", async () => {
    const rejected = await page.evaluate(() =>
      window.__kestrune
        .invoke("testhost_echo", { channel: 5, messages: [] })
        .then(
          () => "resolved",
          (value) => value,
        ),
    );
    assert.equal(typeof rejected, "string");
  });

  test("the page logged no error", () => {
    assert.deepEqual(problems, []);
  });
});

describe("the page without a token", () => {
  test("has no bridge, so it shows its preview", async () => {
    const host = await startTesthost();
    const { browser, context } = await openBrowser();
    try {
      const page = await context.newPage();
      await page.goto(host.url.slice(0, host.url.indexOf("#")));
      await page.waitForLoadState("load");
      assert.equal(await page.evaluate(() => typeof window.__kestrune), "undefined");
    } finally {
      await browser.close();
      await host.stop();
    }
  });
});
