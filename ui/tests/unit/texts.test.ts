import assert from "node:assert/strict";
import { test } from "node:test";
import type { LoadedChainSummary, LoadReport } from "../../src/records";
import { chain_facts, frequency_text, load_source_text, sizing_text } from "../../src/texts";

test("load_source_text", () => {
  const table: [LoadReport, string][] = [
    [{ pulled_from: null, days_cached: 5, days_pulled: 0 }, "all from cache"],
    [{ pulled_from: { vendor: "theta", version: "v3" }, days_cached: 5, days_pulled: 0 }, "all from cache"],
    [{ pulled_from: null, days_cached: 0, days_pulled: 3 }, "all from cache"],
    [{ pulled_from: { vendor: "theta", version: "v3" }, days_cached: 0, days_pulled: 6 }, "downloaded via Terminal v3"],
    [{ pulled_from: { vendor: "theta", version: "v2" }, days_cached: 2, days_pulled: 4 }, "2 cached, 4 via Terminal v2"],
    [{ pulled_from: { vendor: "databento" }, days_cached: 1, days_pulled: 1 }, "1 cached, 1 via Databento"],
  ];
  for (const [report, text] of table) assert.equal(load_source_text(report), text);
});

test("chain_facts", () => {
  assert.deepEqual(chain_facts(null), [{ label: "Data", value: "generated chain" }]);
  const chain: LoadedChainSummary = {
    option_root: "SPXW",
    underlying: "SPX",
    bars: 1300,
    quotes: 10,
    expiries: 1,
    first: { date: 19_723, minute_et: 570 },
    last: { date: 19_727, minute_et: 960 },
    spot: null,
    source: { pulled_from: { vendor: "theta", version: "v3" }, days_cached: 0, days_pulled: 5 },
  };
  assert.deepEqual(chain_facts(chain), [
    { label: "Root", value: "SPXW" },
    { label: "Window", value: "2024-01-01 → 2024-01-05" },
    { label: "Bars", value: "1,300" },
    { label: "Source", value: "downloaded via Terminal v3" },
  ]);
  assert.equal(chain_facts({ ...chain, first: null })[1].value, "empty");
});

test("sizing_text and frequency_text", () => {
  assert.equal(sizing_text({ mode: "contracts", value: 1 }), "1 contract");
  assert.equal(sizing_text({ mode: "contracts", value: 3 }), "3 contracts");
  assert.equal(sizing_text({ mode: "percent_of_capital", value: 2.5 }), "2.5% of capital");
  assert.equal(frequency_text({ mode: "daily" }), "daily");
  assert.equal(frequency_text({ mode: "every_n_days", value: 5 }), "every 5 days");
  assert.equal(frequency_text({ mode: "on_exit" }), "on exit");
});
