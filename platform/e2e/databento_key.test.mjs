// The Databento key commands through the loopback test host, against kestrune-fake-databento at
// the address --databento-url names: a key the service lists datasets for is stored owner-only,
// a refused one leaves the stored key, and neither answer carries the key.
import assert from "node:assert/strict";
import { readFile, stat } from "node:fs/promises";
import { join } from "node:path";
import { after, before, test } from "node:test";

import { startFakeDatabento } from "./fake_databento.mjs";
import { invoke, ndjson } from "./http.mjs";
import { startTesthost } from "./testhost.mjs";

const KEY = "db-e2e-key";

async function call(host, cmd, args = {}) {
  const response = await invoke(host, cmd, args);
  assert.equal(response.status, 200, response.text);
  assert.ok(!response.text.includes(KEY), "the key is in no answer");
  const lines = ndjson(response.text);
  return lines[lines.length - 1];
}

let fake;
let host;

before(async () => {
  fake = await startFakeDatabento(["--key", KEY, "--sessions", "1"]);
  host = await startTesthost(["--databento-url", fake.url]);
});

after(async () => {
  assert.equal(await host?.stop(), 0);
  assert.equal(await fake?.stop(), 0);
});

test("a listed key is stored, a refused one leaves it, a clear removes it", async () => {
  const file = join(host.dataDir, "data-settings.json");
  assert.deepEqual(await call(host, "data_settings"), {
    ok: true,
    val: { databento_key_set: false, databento_serves_opra: false },
  });

  assert.deepEqual(await call(host, "save_databento_key", { key: ` ${KEY}\t` }), {
    ok: true,
    val: { databento_key_set: true, databento_serves_opra: true },
  });
  const saved = await readFile(file, "utf8");
  assert.equal(saved, `{\n  "databento_key": "${KEY}",\n  "databento_serves_opra": true\n}`);
  assert.equal((await stat(file)).mode & 0o777, 0o600);

  assert.deepEqual(await call(host, "save_databento_key", { key: "someone-else" }), {
    ok: false,
    val: {
      detail: { detail: { detail: "Authentication failed.", status: 401 }, error: "api" },
      error: "databento",
    },
  });
  assert.equal(await readFile(file, "utf8"), saved);

  assert.deepEqual(await call(host, "clear_databento_key"), {
    ok: true,
    val: { databento_key_set: false, databento_serves_opra: false },
  });
  assert.ok(!(await readFile(file, "utf8")).includes(KEY));
});
