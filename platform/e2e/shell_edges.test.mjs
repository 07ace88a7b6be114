// The shell's edges through the loopback test host: every call settles (bodies the host cannot
// read are rejected with its text), app_restart answers before the host goes, and an install
// cut short by the end of the host leaves nothing in the way of the next one.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { copyFile, chmod, mkdtemp, readFile, rm, stat, writeFile } from "node:fs/promises";
import http from "node:http";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createInterface } from "node:readline";
import { after, before, describe, test } from "node:test";

import { openBrowser } from "./browser.mjs";
import { invoke, ndjson } from "./http.mjs";
import { hostLine, program, startTesthost } from "./testhost.mjs";

describe("every call settles", () => {
  let host;
  let browser;
  let page;

  before(async () => {
    host = await startTesthost();
    let context;
    ({ browser, context } = await openBrowser());
    page = await context.newPage();
    await page.goto(host.url);
    await page.waitForFunction(() => window.__kestrune !== undefined);
  });

  after(async () => {
    await browser?.close();
    assert.equal(await host?.stop(), 0);
  });

  // [name, how the page calls, the rejection: null for a call the host reads]
  test("bodies the host cannot read are rejected with its text", async () => {
    const settled = await page.evaluate(async () => {
      const k = window.__kestrune;
      const strategy = await k.invoke("default_strategy");
      const nested = (depth) => {
        let value = [];
        for (let level = 1; level < depth; ++level) value = [value];
        return value;
      };
      // The body's own object and "args" hold two levels, so the body is nested `depth` deep.
      const deep = (depth) => ["engine_version", { deep: nested(depth - 2) }];
      const cases = [
        ["strategy name, lone high surrogate", "save_strategy", { spec: { ...strategy, name: "Iron \ud83d condor" } }],
        ["strategy name, lone low surrogate", "save_strategy", { spec: { ...strategy, name: "\ude00" } }],
        ["underlying, lone high surrogate", "run_synthetic_backtest", { req: { spec: { ...strategy, underlying: "SPX\udbff" } } }],
        ["underlying, lone low surrogate", "run_synthetic_backtest", { req: { spec: { ...strategy, underlying: "\udc00SPX" } } }],
        ["series key, lone high surrogate", "clear_cached_series", { key: "SPX\ud800" }],
        ["series key, lone low surrogate", "clear_cached_series", { key: "SPX\udfff" }],
        ["Databento key, lone high surrogate", "save_databento_key", { key: "db-\ud800abc" }],
        ["Databento key, lone low surrogate", "save_databento_key", { key: "db-\udc00abc" }],
        ["nested 127 deep", ...deep(127)],
        ["nested 128 deep", ...deep(128)],
        ["nested 1000 deep", ...deep(1000)],
        ["a 20 MB body", "delete_strategy", { name: "x".repeat(20 << 20) }],
      ];
      const outcomes = await Promise.all(
        cases.map(([, cmd, args]) =>
          k.invoke(cmd, args).then((val) => ({ ok: true, val }), (val) => ({ ok: false, val })),
        ),
      );
      return {
        outcomes: Object.fromEntries(cases.map(([name], i) => [name, outcomes[i]])),
        saved: await k.invoke("saved_strategies"),
      };
    });
    const unreadable = (outcome) =>
      !outcome.ok && typeof outcome.val === "string" && outcome.val.startsWith("the body is not JSON: ");
    for (const [name, outcome] of Object.entries(settled.outcomes)) {
      const expected = name.includes("surrogate") || name === "nested 128 deep" || name === "nested 1000 deep";
      assert.equal(unreadable(outcome), expected, `${name}: ${JSON.stringify(outcome).slice(0, 300)}`);
    }
    assert.match(settled.outcomes["strategy name, lone high surrogate"].val, /surrogate|escape|\\u/i);
    assert.match(settled.outcomes["nested 128 deep"].val, /recursion limit exceeded/);
    assert.deepEqual(settled.outcomes["a 20 MB body"], { ok: true, val: [] });
    assert.deepEqual(settled.saved, []);
  });

  test("app_restart answers before the host goes, with a call in flight", async () => {
    const answers = await page.evaluate(() => {
      const k = window.__kestrune;
      const settle = (p) => p.then((val) => ({ ok: true, val }), (val) => ({ ok: false, val }));
      return Promise.all([settle(k.invoke("saved_strategies")), settle(k.invoke("app_restart"))]);
    });
    assert.deepEqual(answers[1], { ok: true, val: null });
    const restarted = hostLine(await host.nextLine());
    assert.equal(await host.exited, 0);
    const version = await invoke(restarted, "engine_version");
    assert.deepEqual(ndjson(version.text), [{ ok: true, val: "0.1.0" }]);
  });
});

// A fake update server serving `payload`; `stop()` ends it.
async function startUpdateServer(payloadFile, fault = "none") {
  const server = spawn(process.env.KESTRUNE_FAKE_UPDATE_SERVER, ["--payload", payloadFile, "--version", "1.0.7", "--fault", fault], {
    stdio: ["pipe", "pipe", "inherit"],
  });
  const [line] = await new Promise((resolve) => createInterface({ input: server.stdout }).once("line", (l) => resolve([l])));
  const [url, key] = line.split(" ");
  const ended = new Promise((resolve) => server.once("exit", resolve));
  return { url, key, stop: () => (server.stdin.end(), ended) };
}

// Starts update_install and resolves once the first Progress line has arrived.
function installUntilProgress(host) {
  return new Promise((resolve, reject) => {
    const body = JSON.stringify({ cmd: "update_install", args: { onEvent: { __channel: 1 } } });
    const req = http.request(
      {
        host: "127.0.0.1",
        port: host.port,
        method: "POST",
        path: "/__invoke",
        setHost: false,
        agent: false,
        headers: { Host: host.host, Origin: host.origin, "X-Kestrune-Token": host.token, "Content-Type": "application/json" },
      },
      (res) => {
        let text = "";
        res.on("data", (chunk) => {
          text += chunk;
          if (text.includes('"Progress"')) resolve();
        });
        res.on("error", () => {});
        res.on("end", () => reject(new Error(`the install ended: ${text}`)));
      },
    );
    req.on("error", () => {});
    req.end(body);
  });
}

describe("an install cut short by the end of the host", () => {
  let folder;
  let copy;
  let payloadFile;
  const payload = Buffer.alloc(3 << 20);
  for (let i = 0; i < payload.length; ++i) payload[i] = (i * 7919) & 0xff;

  before(async () => {
    folder = await mkdtemp(join(tmpdir(), "kestrune-e2e-update-"));
    copy = join(folder, "kestrune-testhost");
    payloadFile = join(folder, "payload");
    await writeFile(payloadFile, payload);
  });

  after(async () => {
    await rm(folder, { recursive: true, force: true });
  });

  for (const signal of ["SIGTERM", "SIGKILL"]) {
    test(`${signal} during a download, then a new check and install`, async () => {
      await copyFile(program, copy);
      await chmod(copy, 0o755);
      const stalled = await startUpdateServer(payloadFile, "stalled");
      const first = await startTesthost(["--update-url", stalled.url, "--update-key", stalled.key], { program: copy });
      assert.deepEqual(ndjson((await invoke(first, "update_check")).text)[0].ok, true);
      await installUntilProgress(first);
      first.kill(signal);
      await first.exited;
      await first.stop();
      await stalled.stop();
      assert.ok((await stat(`${copy}.update`)).size > 0, "the interrupted download is left behind");

      const server = await startUpdateServer(payloadFile);
      const second = await startTesthost(["--update-url", server.url, "--update-key", server.key], { program: copy });
      try {
        assert.equal(ndjson((await invoke(second, "update_check")).text)[0].ok, true);
        const installed = ndjson((await invoke(second, "update_install", { onEvent: { __channel: 1 } })).text);
        assert.deepEqual(installed.at(-1), { ok: true, val: null });
        assert.deepEqual(installed[0], { ch: 1, msg: { event: "Started", data: { contentLength: payload.length } } });
        assert.ok((await readFile(copy)).equals(payload), "the program is the update");
        await assert.rejects(stat(`${copy}.update`), { code: "ENOENT" });
      } finally {
        await second.stop();
        await server.stop();
      }
    });
  }
});
