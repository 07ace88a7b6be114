// The loopback test host's security table: every request is refused unless Host, token and
// Origin are exactly right, and nothing ever grants another origin access.
import assert from "node:assert/strict";
import { access } from "node:fs/promises";
import { after, before, describe, test } from "node:test";

import { invoke, invokeHeaders, ndjson, request } from "./http.mjs";
import { startTesthost } from "./testhost.mjs";

const policy =
  "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; " +
  "img-src 'self' data:; font-src 'self'; connect-src 'self'";
const bodyCap = 64 * 1024 * 1024;

describe("loopback test host security", () => {
  let host;
  before(async () => {
    host = await startTesthost();
  });
  after(async () => {
    assert.equal(await host.stop(), 0);
  });

  const engineVersion = JSON.stringify({ cmd: "engine_version", args: {} });
  const cases = [
    ["no token", () => ({ headers: invokeHeaders(host, { "X-Kestrune-Token": undefined }) }), 403],
    ["wrong token", () => ({ headers: invokeHeaders(host, { "X-Kestrune-Token": "0".repeat(64) }) }), 403],
    ["token with one more digit", () => ({ headers: invokeHeaders(host, { "X-Kestrune-Token": host.token + "0" }) }), 403],
    ["wrong Origin", () => ({ headers: invokeHeaders(host, { Origin: "http://localhost:" + host.port }) }), 403],
    ["Origin of another port", () => ({ headers: invokeHeaders(host, { Origin: `http://127.0.0.1:${host.port + 1}` }) }), 403],
    ["missing Origin", () => ({ headers: invokeHeaders(host, { Origin: undefined }) }), 403],
    ["null Origin", () => ({ headers: invokeHeaders(host, { Origin: "null" }) }), 403],
    ["wrong Host", () => ({ headers: invokeHeaders(host, { Host: "localhost:" + host.port }) }), 421],
    ["rebinding Host", () => ({ headers: invokeHeaders(host, { Host: `attacker.test:${host.port}` }) }), 421],
    ["wrong Host on the page", () => ({ method: "GET", path: "/", headers: { Host: "localhost:" + host.port } }), 421],
    ["GET on /__invoke", () => ({ method: "GET", headers: invokeHeaders(host) }), 405],
    ["preflight", () => ({ method: "OPTIONS", headers: invokeHeaders(host) }), 405],
    ["a form post", () => ({ headers: invokeHeaders(host, { "Content-Type": "text/plain" }) }), 415],
    ["a body that is not JSON", () => ({ headers: invokeHeaders(host), body: "{cmd" }), 400],
    ["a body nested too deep", () => ({ headers: invokeHeaders(host), body: "[".repeat(200) + "]".repeat(200) }), 400],
    ["POST on the page", () => ({ path: "/", headers: { Host: host.host } }), 405],
    ["a file that does not exist", () => ({ method: "GET", path: "/assets/none.js", headers: { Host: host.host } }), 404],
    ["a good call", () => ({ headers: invokeHeaders(host) }), 200],
  ];
  for (const [name, make, status] of cases) {
    test(`${name} answers ${status}`, async () => {
      const options = { method: "POST", path: "/__invoke", ...make() };
      if (options.method === "POST") options.body ??= engineVersion;
      const response = await request(host, options);
      assert.equal(response.status, status, response.text);
      assert.equal(response.headers["access-control-allow-origin"], undefined);
    });
  }

  test("an oversize body answers 413", async () => {
    const response = await request(host, {
      method: "POST",
      path: "/__invoke",
      headers: invokeHeaders(host),
      body: Buffer.alloc(bodyCap + 1, 0x20),
    });
    assert.equal(response.status, 413);
  });

  test("a body at the cap is read", async () => {
    const call = JSON.stringify({ cmd: "engine_version", args: {} });
    const body = call + " ".repeat(bodyCap - call.length);
    const response = await request(host, {
      method: "POST",
      path: "/__invoke",
      headers: invokeHeaders(host),
      body,
    });
    assert.equal(response.status, 200);
    assert.deepEqual(ndjson(response.text), [{ ok: true, val: "0.1.0" }]);
  });

  for (const path of ["/", "/index.html", "/__bridge.js"]) {
    test(`${path} carries the policy and no CORS header`, async () => {
      const response = await request(host, { path, headers: { Host: host.host } });
      assert.equal(response.status, 200);
      assert.equal(response.headers["content-security-policy"], policy);
      assert.equal(response.headers["x-content-type-options"], "nosniff");
      assert.equal(response.headers["cross-origin-resource-policy"], "same-origin");
      assert.equal(response.headers["access-control-allow-origin"], undefined);
    });
  }

  test("the index loads the bridge ahead of the page's module", async () => {
    const response = await request(host, { path: "/", headers: { Host: host.host } });
    const bridge = response.text.indexOf('<script src="/__bridge.js"></script>');
    assert.ok(bridge >= 0);
    assert.ok(bridge < response.text.indexOf('type="module"'));
  });

  test("answers are NDJSON with the answer last", async () => {
    const response = await invoke(host, "engine_version");
    assert.equal(response.headers["content-type"], "application/x-ndjson");
    assert.deepEqual(ndjson(response.text), [{ ok: true, val: "0.1.0" }]);
  });

  test("a bytes payload reaches the command as bytes", async () => {
    const response = await request(host, {
      method: "POST",
      path: "/__invoke",
      headers: invokeHeaders(host, {
        "Content-Type": "application/octet-stream",
        "X-Kestrune-Command": "testhost_echo",
      }),
      body: Buffer.from([1, 2, 3]),
    });
    const [answer] = ndjson(response.text);
    assert.equal(answer.ok, false);
    assert.match(answer.val, /bytes payload/);
  });

  test("the data folder is still absent", async () => {
    await assert.rejects(access(host.dataDir));
  });
});

describe("loopback test host command line", () => {
  test("binds the port it is given", async () => {
    const first = await startTesthost();
    const port = first.port;
    await first.stop();
    const second = await startTesthost(["--port", String(port)]);
    assert.equal(second.port, port);
    await second.stop();
  });
});
