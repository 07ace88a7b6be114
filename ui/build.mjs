// Bundles the page into OUTDIR (index.html and assets/), or the unit tests into plain node modules.
//   node build.mjs [--outdir DIR]        the page (default dist/)
//   node build.mjs --unit-tests DIR      every tests/unit/*.test.ts as DIR/*.test.mjs
//   node build.mjs --serve               the page on 127.0.0.1:1420, rebuilt on every request
import * as esbuild from "esbuild";
import { copyFileSync, mkdirSync, readdirSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { parseArgs } from "node:util";

const here = dirname(fileURLToPath(import.meta.url));
const { values: options } = parseArgs({
  options: {
    outdir: { type: "string", default: join(here, "dist") },
    "unit-tests": { type: "string" },
    serve: { type: "boolean", default: false },
  },
});

const page = (outdir) => ({
  absWorkingDir: here,
  entryPoints: [
    { in: "src/main.tsx", out: "index" },
    { in: "src/style/index.css", out: "index" },
  ],
  outdir: join(outdir, "assets"),
  bundle: true,
  format: "esm",
  target: ["es2022"],
  minify: true,
  legalComments: "none",
  jsx: "automatic",
  jsxImportSource: "preact",
  // Stable names: index.html and the hosts' file tables never change.
  assetNames: "[name]",
  loader: { ".woff2": "file" },
  logLevel: "warning",
});

if (options["unit-tests"]) {
  const dir = join(here, "tests", "unit");
  await esbuild.build({
    absWorkingDir: here,
    entryPoints: readdirSync(dir)
      .filter((name) => name.endsWith(".test.ts"))
      .map((name) => ({ in: join(dir, name), out: name.replace(/\.ts$/, "") })),
    outdir: options["unit-tests"],
    outExtension: { ".js": ".mjs" },
    bundle: true,
    platform: "node",
    format: "esm",
    target: ["node20"],
    packages: "external",
    jsx: "automatic",
    jsxImportSource: "preact",
    logLevel: "warning",
  });
} else if (options.serve) {
  const outdir = options.outdir;
  mkdirSync(outdir, { recursive: true });
  copyFileSync(join(here, "index.html"), join(outdir, "index.html"));
  const context = await esbuild.context(page(outdir));
  const { hosts, port } = await context.serve({ host: "127.0.0.1", port: 1420, servedir: outdir });
  console.log(`page (browser preview) at http://${hosts[0]}:${port}/`);
} else {
  mkdirSync(options.outdir, { recursive: true });
  copyFileSync(join(here, "index.html"), join(options.outdir, "index.html"));
  await esbuild.build(page(options.outdir));
}
