// The built page: every file index.html and the stylesheet name is there, and the script and the
// stylesheet stay small once brotli-compressed as the hosts embed them.
import assert from "node:assert/strict";
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { test } from "node:test";
import { constants, brotliCompressSync } from "node:zlib";

const dist = process.env.KESTRUNE_UI_DIST ?? new URL("../../dist", import.meta.url).pathname;
const read = (path) => readFileSync(join(dist, path));

const brotli = (bytes) =>
  brotliCompressSync(bytes, { params: { [constants.BROTLI_PARAM_QUALITY]: 11 } }).length;

test("index.html names one stylesheet and one module script under /assets/", () => {
  const html = read("index.html").toString();
  assert.match(html, /<html lang="en">/);
  assert.match(html, /<meta charset="utf-8" \/>/);
  assert.match(html, /<title>Kestrune<\/title>/);
  assert.match(html, /<div id="root"><\/div>/);
  const styles = [...html.matchAll(/<link rel="stylesheet" href="([^"]+)"/g)].map((m) => m[1]);
  const modules = [...html.matchAll(/<script type="module" src="([^"]+)"/g)].map((m) => m[1]);
  assert.deepEqual(styles, ["/assets/index.css"]);
  assert.deepEqual(modules, ["/assets/index.js"]);
  assert.equal(html.match(/<script/g).length, 1, "the hosts add their own bridge script");
  for (const path of [...styles, ...modules]) assert.ok(existsSync(join(dist, path)), path);
});

test("the stylesheet's fonts are built beside it", () => {
  const css = read("assets/index.css").toString();
  const fonts = [...css.matchAll(/url\("?\.\/([^")]+\.woff2)"?\)/g)].map((m) => m[1]);
  assert.deepEqual(fonts.sort(), ["jetbrains-mono-latin-wght-normal.woff2", "source-sans-3-latin-wght-normal.woff2"]);
  for (const font of fonts) assert.ok(existsSync(join(dist, "assets", font)), font);
});

test("script and stylesheet under 40 KB brotli together", (t) => {
  const sizes = ["assets/index.js", "assets/index.css", "index.html"].map((path) => {
    const bytes = read(path);
    return { path, minified: bytes.length, brotli: brotli(bytes) };
  });
  for (const { path, minified, brotli } of sizes) t.diagnostic(`${path}: ${minified} B minified, ${brotli} B brotli`);
  const together = sizes[0].brotli + sizes[1].brotli;
  t.diagnostic(`script + stylesheet: ${together} B brotli (${(together / 40960).toFixed(2)} of the 40 KB budget)`);
  assert.ok(together < 40 * 1024, `${together} bytes`);
});
