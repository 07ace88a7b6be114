// Loading a chain through the loopback test host from kestrune-fake-terminal, then from the
// cache once the Terminal has stopped, and the cache commands on what the load left.
import assert from "node:assert/strict";
import { mkdir, writeFile } from "node:fs/promises";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";

import { closedPort, startFakeTerminal } from "./fake_terminal.mjs";
import { invoke, ndjson } from "./http.mjs";
import { startTesthost } from "./testhost.mjs";

const FRIDAY = 19727; // 2024-01-05; the window runs to Tuesday 2024-01-09

const request = {
  option_root: "SPXW",
  underlying: { kind: "index", symbol: "SPX" },
  start: FRIDAY,
  end: FRIDAY + 4,
  interval_minutes: 5,
  max_dte: 10,
  session_start_minute: 570,
  session_end_minute: 960,
  rate: 0.05,
  dividend_yield: 0.01,
};

const theta = { vendor: "theta", version: "v3" };

// The channel lines of one call and its answer.
async function call(host, cmd, args = {}) {
  const response = await invoke(host, cmd, args);
  assert.equal(response.status, 200, response.text);
  const lines = ndjson(response.text);
  return { messages: lines.slice(0, -1), answer: lines[lines.length - 1] };
}

function progress(done, date) {
  return { ch: 1, msg: { days_done: done, days_total: 5, date } };
}

describe("load_chain and the cache commands through the test host", () => {
  let terminal;
  let host;

  before(async () => {
    terminal = await startFakeTerminal([
      "--start-date", "2024-01-05", "--sessions", "3", "--strikes-each-side", "3",
    ]);
    const databento = `http://127.0.0.1:${await closedPort()}`;
    host = await startTesthost([
      "--terminal-ports", `${terminal.v3},${terminal.v2}`, "--databento-url", databento,
    ]);
  });

  after(async () => {
    assert.equal(await host?.stop(), 0);
    if (terminal) await terminal.stop();
  });

  test("a window with a weekend loads from the Terminal with progress before the summary", async () => {
    const { messages, answer } = await call(host, "load_chain", {
      source: theta, request, onProgress: { __channel: 1 },
    });
    assert.deepEqual(messages, [
      progress(0, FRIDAY),
      ...[0, 1, 2, 3, 4].map((day) => progress(day + 1, FRIDAY + day)),
    ]);
    assert.equal(answer.ok, true, JSON.stringify(answer));
    assert.equal(answer.val.option_root, "SPXW");
    assert.equal(answer.val.first.date, FRIDAY);
    assert.equal(answer.val.last.date, FRIDAY + 4);
    assert.deepEqual(answer.val.source, {
      pulled_from: theta, days_cached: 0, days_pulled: 5,
    });
    const current = await call(host, "loaded_chain");
    assert.deepEqual(current.answer, answer);
  });

  test("cache_usage lists the series the load stored", async () => {
    const { answer } = await call(host, "cache_usage");
    assert.equal(answer.ok, true);
    assert.equal(answer.val.length, 1);
    assert.deepEqual(answer.val[0].key, { option_root: "SPXW", interval_minutes: 5 });
    assert.equal(answer.val[0].days, 5);
    assert.equal(answer.val[0].trading_days, 3);
    assert.equal(answer.val[0].first, FRIDAY);
    assert.equal(answer.val[0].last, FRIDAY + 4);
  });

  test("with the Terminal stopped the same window comes from the cache alone", async () => {
    assert.equal(await terminal.stop(), 0);
    terminal = undefined;
    const { messages, answer } = await call(host, "load_chain", {
      source: theta, request, onProgress: { __channel: 1 },
    });
    assert.deepEqual(messages, []);
    assert.equal(answer.ok, true, JSON.stringify(answer));
    assert.deepEqual(answer.val.source, { pulled_from: null, days_cached: 5, days_pulled: 0 });
  });

  test("clearing the series leaves an empty cache; a hostile key is refused", async () => {
    const cleared = await call(host, "clear_cached_series", {
      key: { option_root: "SPXW", interval_minutes: 5 },
    });
    assert.deepEqual(cleared.answer, { ok: true, val: [] });
    const hostile = await call(host, "clear_cached_series", { key: ["../x", 5] });
    assert.deepEqual(hostile.answer, {
      ok: false,
      val: { error: "store", detail: { error: "key", detail: "../x is not an option root" } },
    });
  });

  test("a Databento load with a malformed settings file answers kind settings", async () => {
    await mkdir(host.dataDir, { recursive: true });
    await writeFile(join(host.dataDir, "data-settings.json"), "");
    const { messages, answer } = await call(host, "load_chain", {
      source: { vendor: "databento" }, request, onProgress: { __channel: 1 },
    });
    assert.deepEqual(messages, []);
    assert.equal(answer.ok, false);
    assert.equal(answer.val.error, "settings");
    assert.equal(answer.val.detail.error, "malformed");
  });
});
