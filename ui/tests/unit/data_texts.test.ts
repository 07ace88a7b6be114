import assert from "node:assert/strict";
import { test } from "node:test";
import type { DataSettingsView, LoadedChainSummary, SeriesSummary } from "../../src/records";
import { cache_aside, series_cells } from "../../src/tabs/data/cache_cells";
import { chain_description, chain_title } from "../../src/tabs/data/chain_detail";
import {
  key_placeholder,
  key_status,
  terminal_gone,
  terminal_note_shown,
  terminal_status,
} from "../../src/tabs/data/source_status";
import type { TerminalVersion } from "../../src/tabs/data/window_form";

test("the Terminal's status row", () => {
  const table: [boolean, TerminalVersion | null, string, string, boolean][] = [
    [true, null, "waiting", "Looking for a Theta Terminal", false],
    // A second probe keeps the version found, but the row says it is looking.
    [true, "v3", "waiting", "Looking for a Theta Terminal", false],
    [false, "v3", "up", "Theta Terminal v3 answering on port 25503", false],
    [false, "v2", "up", "Theta Terminal v2 answering on port 25510", false],
    [false, null, "down", "No Theta Terminal answering on 25503 or 25510", true],
  ];
  for (const [probing, version, state, text, note] of table) {
    assert.deepEqual(terminal_status(probing, version), { state, text });
    assert.equal(terminal_note_shown(probing, version), note, text);
  }
});

test("the load failures after which the Terminal is looked for again", () => {
  const unreachable = { detail: { error: "unreachable", detail: { cause: "refused", url: "u" } }, error: "theta" };
  const table: [unknown, boolean][] = [
    [unreachable, true],
    [{ detail: { error: "api", detail: { message: "", name: "NO_DATA", status: 472 } }, error: "theta" }, false],
    [{ detail: { error: "unreachable", detail: { cause: "refused", url: "u" } }, error: "databento" }, false],
    [{ detail: "unreachable", error: "theta" }, false],
    [{ error: "cancelled" }, false],
    ["Command load_chain not found", false],
    [null, false],
  ];
  for (const [failure, gone] of table) assert.equal(terminal_gone(failure), gone, JSON.stringify(failure));
});

test("the Databento key's status row and placeholder", () => {
  const view = (databento_key_set: boolean, databento_serves_opra: boolean): DataSettingsView => ({
    databento_key_set,
    databento_serves_opra,
  });
  const table: [DataSettingsView | null, string, string, string][] = [
    [view(true, true), "up", "Databento key saved, OPRA history available", "Replace the saved key"],
    [view(true, false), "waiting", "Databento key saved, but it has no OPRA licence yet", "Replace the saved key"],
    [view(false, false), "down", "No Databento key saved", "db-…"],
    [view(false, true), "down", "No Databento key saved", "db-…"],
    [null, "down", "No Databento key saved", "db-…"],
  ];
  for (const [settings, state, text, placeholder] of table) {
    assert.deepEqual(key_status(settings), { state, text });
    assert.equal(key_placeholder(settings), placeholder, text);
  }
});

const SERIES: SeriesSummary = {
  key: { option_root: "SPXW", interval_minutes: 1 },
  underlying: "SPX",
  days: 8,
  trading_days: 6,
  bars: 2346,
  quotes: 1_234_567,
  first: 19_724,
  last: 19_731,
  bytes: 1536,
};

test("the cache table's cells and aside", () => {
  const table: [Partial<SeriesSummary>, string[]][] = [
    [{}, ["SPXW · 1 min", "2024-01-02 → 2024-01-09", "6", "2,346", "1.5 KB"]],
    [
      { key: { option_root: "SPY", interval_minutes: 15 }, trading_days: 1250, bars: 34_000_000, bytes: 3 * 1024 ** 3 },
      ["SPY · 15 min", "2024-01-02 → 2024-01-09", "1,250", "34,000,000", "3.0 GB"],
    ],
    // A series whose days are all weekends has files but no rows.
    [{ first: null, trading_days: 0, bars: 0, bytes: 512 }, ["SPXW · 1 min", "empty", "0", "0", "512 B"]],
    [{ last: null }, ["SPXW · 1 min", "empty", "6", "2,346", "1.5 KB"]],
  ];
  for (const [changes, cells] of table) assert.deepEqual(series_cells({ ...SERIES, ...changes }), cells);

  assert.equal(cache_aside([]), null);
  assert.equal(cache_aside([SERIES]), "1.5 KB across 1 series");
  assert.equal(cache_aside([SERIES, { ...SERIES, bytes: 10 * 1024 * 1024 - 1536 }]), "10 MB across 2 series");
});

const CHAIN: LoadedChainSummary = {
  option_root: "SPXW",
  underlying: "SPX",
  bars: 2346,
  quotes: 1_234_567,
  expiries: 41,
  first: { date: 19_724, minute_et: 570 },
  last: { date: 19_731, minute_et: 960 },
  spot: 4742.83,
  source: { pulled_from: { vendor: "theta", version: "v3" }, days_cached: 2, days_pulled: 6 },
};

test("the loaded chain's detail box", () => {
  assert.equal(chain_title(CHAIN), "SPXW · 2,346 bars · 1,234,567 quotes");
  const table: [Partial<LoadedChainSummary>, string][] = [
    [{}, "41 expiries on SPX, 09:30 to 16:00 ET, 2 cached, 6 via Terminal v3"],
    [
      { first: { date: 19_724, minute_et: 575 }, last: { date: 19_724, minute_et: 945 } },
      "41 expiries on SPX, 09:35 to 15:45 ET, 2 cached, 6 via Terminal v3",
    ],
    [
      { source: { pulled_from: null, days_cached: 8, days_pulled: 0 } },
      "41 expiries on SPX, 09:30 to 16:00 ET, all from cache",
    ],
    [
      { source: { pulled_from: { vendor: "databento" }, days_cached: 0, days_pulled: 8 } },
      "41 expiries on SPX, 09:30 to 16:00 ET, downloaded via Databento",
    ],
    [{ first: null, last: null, expiries: 0, bars: 0 }, "0 expiries on SPX, 2 cached, 6 via Terminal v3"],
    [{ last: null }, "41 expiries on SPX, 2 cached, 6 via Terminal v3"],
  ];
  for (const [changes, text] of table) assert.equal(chain_description({ ...CHAIN, ...changes }), text);
});
