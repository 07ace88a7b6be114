// The strategy library and the CSV exports through the loopback test host: its save dialog
// answers from --save-dir, or is cancelled with --save-cancel.
import assert from "node:assert/strict";
import { existsSync, readFileSync } from "node:fs";
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { describe, test } from "node:test";

import { invoke, ndjson } from "./http.mjs";
import { startTesthost } from "./testhost.mjs";

async function call(host, cmd, args = {}) {
  const response = await invoke(host, cmd, args);
  assert.equal(response.status, 200, response.text);
  const lines = ndjson(response.text);
  return lines[lines.length - 1];
}

async function strategy(host, name) {
  const spec = (await call(host, "default_strategy")).val;
  return { ...spec, name };
}

const emptyResult = {
  trades: [],
  equity_curve: [],
  stats: {
    trades: 0, wins: 0, losses: 0, win_rate: 0, total_pnl: 0, final_equity: 100000, avg_win: 0,
    avg_loss: 0, profit_factor: null, max_drawdown: 0, max_drawdown_pct: 0, cagr: 0,
    max_margin_used: 0, max_margin_pct: 0, skipped_entries: 0,
  },
};

describe("library and exports through the test host", () => {
  test("save, list and delete keep strategies.json", async () => {
    const host = await startTesthost();
    try {
      assert.deepEqual(await call(host, "saved_strategies"), { ok: true, val: [] });
      await call(host, "save_strategy", { spec: await strategy(host, "  Zeta ") });
      const saved = await call(host, "save_strategy", { spec: await strategy(host, "alpha") });
      assert.equal(saved.ok, true);
      assert.deepEqual(saved.val.map((s) => s.name), ["Zeta", "alpha"]);
      const file = readFileSync(join(host.dataDir, "strategies.json"), "utf8");
      assert.deepEqual(JSON.parse(file), saved.val);
      assert.ok(file.startsWith("[\n  {\n    \"name\": \"Zeta\","), file.slice(0, 40));

      const listed = await call(host, "saved_strategies");
      assert.deepEqual(listed.val, saved.val);
      const deleted = await call(host, "delete_strategy", { name: "Zeta" });
      assert.deepEqual(deleted.val.map((s) => s.name), ["alpha"]);

      const unnamed = await call(host, "save_strategy", { spec: await strategy(host, " ") });
      assert.deepEqual(unnamed, { ok: false, val: { detail: { error: "unnamed" }, error: "library" } });
    } finally {
      assert.equal(await host.stop(), 0);
    }
  });

  test("an export to --save-dir writes the file and answers its path", async () => {
    const saveDir = await mkdtemp(join(tmpdir(), "kestrune-save-"));
    const host = await startTesthost(["--save-dir", saveDir]);
    try {
      const run = await call(host, "run_synthetic_backtest", {
        req: { spec: (await call(host, "default_strategy")).val },
      });
      assert.equal(run.ok, true);
      assert.ok(run.val.trades.length > 0);
      const saved = await call(host, "export_backtest_csv", { kind: "trades", result: run.val });
      assert.deepEqual(saved, { ok: true, val: join(saveDir, "trades.csv") });
      const text = readFileSync(join(saveDir, "trades.csv"), "utf8");
      assert.ok(text.startsWith("entry_date,entry_time,exit_date,exit_time,exit_reason,"));
      assert.equal(text.trimEnd().split("\n").length, run.val.trades.length + 1);

      const sweep = await call(host, "export_sweep_csv", {
        result: { axis_labels: ["a,b"], axis_values: [["1"]], runs: [] },
      });
      assert.deepEqual(sweep, { ok: true, val: join(saveDir, "sweep.csv") });
      assert.equal(readFileSync(join(saveDir, "sweep.csv"), "utf8").split("\n")[0].slice(0, 13), '"a,b",trades,');
    } finally {
      assert.equal(await host.stop(), 0);
      await rm(saveDir, { recursive: true, force: true });
    }
  });

  test("--save-cancel answers null and writes nothing", async () => {
    const host = await startTesthost(["--save-cancel"]);
    try {
      const saved = await call(host, "export_backtest_csv", { kind: "stats", result: emptyResult });
      assert.deepEqual(saved, { ok: true, val: null });
      assert.equal(existsSync(host.dataDir), false);
      const refused = await call(host, "export_backtest_csv", { kind: "Trades", result: emptyResult });
      assert.equal(refused.ok, false);
      assert.match(refused.val, /^invalid args `kind` for command `export_backtest_csv`: /);
    } finally {
      assert.equal(await host.stop(), 0);
    }
  });
});
