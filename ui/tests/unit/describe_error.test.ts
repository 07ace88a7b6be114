import assert from "node:assert/strict";
import { test } from "node:test";
import { describe_error, sentence_case } from "../../src/describe_error";

const theta = (lower: unknown) => ({ detail: lower, error: "theta" });
const databento = (lower: unknown) => ({ detail: lower, error: "databento" });
const databento_api = (status: number, detail: string) =>
  databento({ detail: { detail, status }, error: "api" });
const terminal_api = (status: number, name: string, message: string) =>
  theta({ detail: { message, name, status }, error: "api" });

const OPRA_403 =
  "This API key is not entitled to OPRA.PILLAR. Accept the OPRA licence in your Databento account, then save the key again.";
const RETRIES = (status: number) =>
  `Databento kept timing out or limiting requests (${status}) after three retries. Load again to resume. Days already downloaded stay cached.`;

const cases: [string, unknown, string][] = [
  // Values that are not error-shaped: bridge failures and faults.
  ["bridge text", "invalid args `spec` for command `save_strategy`: missing field `name`", "invalid args `spec` for command `save_strategy`: missing field `name`"],
  ["unknown command", "Command nope not found", "Command nope not found"],
  ["exception", new Error("boom"), "boom"],
  ["number", 42, "42"],
  ["null", null, "null"],
  ["error member not a text", { error: 5 }, '{"error":5}'],

  // Top-level kinds with their own sentences.
  ["no_chain", { error: "no_chain" }, "No chain is loaded. Load one under Data first."],
  ["no_source", { error: "no_source" }, "Some days in this window are not in the cache, and Cached only downloads nothing. Pick a vendor under Source to fetch them."],
  ["cancelled", { error: "cancelled" }, "Load stopped. Days already downloaded stay cached, so loading this window again resumes."],
  ["request", { detail: "end date precedes start date", error: "request" }, "End date precedes start date."],
  ["save", { detail: "disk full", error: "save" }, "Could not save the file (disk full)."],
  ["internal", { detail: "worker fault", error: "internal" }, "Internal error (worker fault)."],
  ["underlying_mismatch", { detail: "the strategy trades QQQ but the chain is SPX", error: "underlying_mismatch" }, "Underlying mismatch (the strategy trades QQQ but the chain is SPX)."],

  // Refused synthetic runs arrive unwrapped and read through the generic rule.
  ["unwrapped no_legs", { error: "no_legs" }, "No legs."],
  ["unwrapped bad_time", { detail: "9h", error: "bad_time" }, "Bad time (9h)."],
  ["unwrapped leg_out_of_range", { detail: 1, error: "leg_out_of_range" }, "Leg out of range (1)."],
  ["unwrapped too_many_combinations", { detail: 12345, error: "too_many_combinations" }, "Too many combinations (12345)."],
  ["unwrapped nested backtest", { detail: { error: "no_data" }, error: "backtest" }, "No market data in the backtest range."],

  // Terminal.
  ["theta unreachable", theta({ detail: { cause: "Connection refused", url: "http://127.0.0.1:25503/v3" }, error: "unreachable" }), "No Theta Terminal answered at http://127.0.0.1:25503/v3 (Connection refused). Start the Terminal and press Check again."],
  ["theta timeout", theta({ detail: { cause: "operation timeout", url: "http://127.0.0.1:25510" }, error: "unreachable" }), "The Theta Terminal took too long to answer http://127.0.0.1:25510 (operation timeout). Days already pulled are cached, so load again to resume."],
  ["theta libcurl timeout", theta({ detail: { cause: "Timeout was reached", url: "u" }, error: "unreachable" }), "The Theta Terminal took too long to answer u (Timeout was reached). Days already pulled are cached, so load again to resume."],
  ["theta api NO_DATA", terminal_api(472, "NO_DATA", "  No data for SPXW.  "), "The Theta Terminal has no data for this request (472 NO_DATA). No data for SPXW."],
  ["theta api empty message", terminal_api(470, "PERMISSION", "   "), "Your ThetaData subscription does not include this data (470 PERMISSION)."],
  ["theta api LARGE_REQUEST", terminal_api(413, "LARGE_REQUEST", ""), "The request is too large for the Theta Terminal. Load a shorter window or a lower Max DTE (413 LARGE_REQUEST)."],
  ["theta api unknown name", terminal_api(599, "UNKNOWN", ""), "The Theta Terminal refused the request (599 UNKNOWN)."],
  ["theta api name from the prototype", terminal_api(500, "toString", ""), "The Theta Terminal refused the request (500 toString)."],
  ["theta parse", theta({ detail: "bad header", error: "parse" }), "Could not read the Theta Terminal's response (bad header)."],
  ["theta request", theta({ detail: "no expirations", error: "request" }), "No expirations."],
  ["theta unit kind", theta({ error: "odd" }), "Odd."],
  ["theta detail not error-shaped", { detail: "x", error: "theta" }, "Theta (x)."],

  // Databento.
  ["databento unreachable", databento({ detail: { cause: "dns", url: "http://127.0.0.1:1/v0" }, error: "unreachable" }), "Could not reach Databento at http://127.0.0.1:1/v0 (dns). Check the network connection. Days already downloaded stay cached."],
  ["databento 401", databento_api(401, "auth failed"), "Databento did not recognise this API key. Check the key and save it again."],
  ["databento 403 with detail", databento_api(403, " not licensed "), `${OPRA_403} Databento answered 403. not licensed`],
  ["databento 403 empty", databento_api(403, ""), OPRA_403],
  ["databento 429", databento_api(429, "slow down"), RETRIES(429)],
  ["databento 502", databento_api(502, ""), RETRIES(502)],
  ["databento 504", databento_api(504, ""), RETRIES(504)],
  ["databento 505", databento_api(505, ""), "Databento answered 505."],
  ["databento 500 with detail", databento_api(500, "oops"), "Databento answered 500. oops"],
  ["databento parse", databento({ detail: "truncated", error: "parse" }), "Could not read Databento's response (truncated)."],
  ["databento request", databento({ detail: "no key", error: "request" }), "No key."],

  // Cache.
  ["store io", { detail: { detail: { cause: "denied", path: "/d/chains" }, error: "io" }, error: "store" }, "Cannot read or write /d/chains (denied)."],
  ["store format", { detail: { detail: { cause: "bad magic", path: "/d/x.parquet" }, error: "format" }, error: "store" }, "/d/x.parquet is not a readable cache file (bad magic)."],
  ["store key", { detail: { detail: "X/Y is not an option root", error: "key" }, error: "store" }, "Invalid cache key (X/Y is not an option root)."],

  // Back-test and sweep.
  ["backtest no_legs", { detail: { error: "no_legs" }, error: "backtest" }, "The strategy has no legs."],
  ["backtest zero_size", { detail: { error: "zero_size" }, error: "backtest" }, "Position size is zero."],
  ["backtest zero_max_concurrent", { detail: { error: "zero_max_concurrent" }, error: "backtest" }, "Max concurrent positions is zero."],
  ["backtest bad_time", { detail: { detail: "9h", error: "bad_time" }, error: "backtest" }, 'Expected a time as HH:MM, got "9h".'],
  ["sweep empty_axis", { detail: { detail: "stop loss %", error: "empty_axis" }, error: "sweep" }, "Stop loss % has no values."],
  ["sweep leg_out_of_range", { detail: { detail: 1, error: "leg_out_of_range" }, error: "sweep" }, "The strategy has no leg 2."],
  ["sweep too_many_combinations", { detail: { detail: 12345, error: "too_many_combinations" }, error: "sweep" }, "12,345 combinations exceeds the 10,000 limit."],
  ["sweep nested backtest", { detail: { detail: { error: "no_data" }, error: "backtest" }, error: "sweep" }, "No market data in the backtest range."],
  ["sweep backtest not error-shaped", { detail: { detail: "x", error: "backtest" }, error: "sweep" }, "Backtest (x)."],

  // Library and settings.
  ["library unnamed", { detail: { error: "unnamed" }, error: "library" }, "A strategy needs a name to be saved under."],
  ["library malformed", { detail: { detail: "expected value at line 1 column 2", error: "malformed" }, error: "library" }, "strategies.json is not readable as strategies (expected value at line 1 column 2)."],
  ["library io", { detail: { detail: "permission denied", error: "io" }, error: "library" }, "Permission denied."],
  ["settings malformed", { detail: { detail: "trailing characters", error: "malformed" }, error: "settings" }, "data-settings.json is not readable as settings (trailing characters)."],
  ["settings io", { detail: { detail: "read-only file system!", error: "io" }, error: "settings" }, "Read-only file system!"],

  // The generic rule with object details: plain members only, in member order.
  ["plain members in order", { detail: { cause: "c", nested: { a: 1 }, none: null, url: "u" }, error: "odd_kind" }, "Odd kind (c, u)."],
  ["no plain members", { detail: { nested: { a: 1 } }, error: "odd_kind" }, "Odd kind."],
  ["nested error-shaped detail", { detail: { error: "no_legs" }, error: "odd_kind" }, "Odd kind. No legs."],
  ["null detail", { detail: null, error: "odd_kind" }, "Odd kind."],
];

test("describe_error", async (t) => {
  for (const [name, value, expected] of cases) {
    await t.test(name, () => assert.equal(describe_error(value), expected));
  }
});

test("sentence_case", () => {
  const table: [string, string][] = [
    ["", ""],
    ["   ", ""],
    ["  abc  ", "Abc."],
    ["done.", "Done."],
    ["really?", "Really?"],
    ["stop!", "Stop!"],
    ["ärger", "Ärger."],
  ];
  for (const [input, expected] of table) assert.equal(sentence_case(input), expected, input);
});
