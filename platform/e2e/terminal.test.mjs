// The Terminal detection through the loopback test host, against kestrune-fake-terminal on
// the ports --terminal-ports names.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";

import { closedPort, startFakeTerminal } from "./fake_terminal.mjs";
import { invoke, ndjson } from "./http.mjs";
import { startTesthost } from "./testhost.mjs";

async function detect(v3, v2) {
  const host = await startTesthost(["--terminal-ports", `${v3},${v2}`]);
  try {
    const response = await invoke(host, "detect_terminal");
    assert.equal(response.status, 200, response.text);
    const lines = ndjson(response.text);
    return lines[lines.length - 1];
  } finally {
    assert.equal(await host.stop(), 0);
  }
}

describe("detect_terminal through the test host", () => {
  let terminal;

  before(async () => {
    terminal = await startFakeTerminal(["--sessions", "1"]);
  });

  after(async () => {
    assert.equal(await terminal?.stop(), 0);
  });

  test("a v3 Terminal answers first", async () => {
    assert.deepEqual(await detect(terminal.v3, terminal.v2), { ok: true, val: "v3" });
  });

  test("v2 answers when nothing listens on the v3 port", async () => {
    assert.deepEqual(await detect(await closedPort(), terminal.v2), { ok: true, val: "v2" });
  });

  test("no Terminal is null", async () => {
    assert.deepEqual(await detect(await closedPort(), await closedPort()), { ok: true, val: null });
  });
});
