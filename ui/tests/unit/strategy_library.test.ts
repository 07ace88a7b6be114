import assert from "node:assert/strict";
import { test } from "node:test";
import type { StrategySpec } from "../../src/records";
import {
  delete_question,
  discard_question,
  is_dirty,
  library_choices,
  library_entry,
} from "../../src/tabs/strategies/library";
import { frequency_for_mode, new_leg, sizing_for_mode } from "../../src/tabs/strategies/strategy_edits";
import { trim_white_space } from "../../src/white_space";
import { default_strategy, DEFAULT_STRATEGY_TEXT } from "./fixtures";

const saved_as = (name: string) => ({ ...default_strategy(), name });

test("an unchanged strategy compares equal to its saved entry", () => {
  // The saved list and the working strategy both come from the core's text: 100000.0 and -2.0
  // read back as numbers and write out the same.
  const saved = [JSON.parse(DEFAULT_STRATEGY_TEXT)];
  assert.equal(is_dirty(saved, default_strategy()), false);
});

test("the dirty test", () => {
  const base = default_strategy();
  const saved = [saved_as("Alpha"), base];
  const table: [string, StrategySpec, boolean][] = [
    ["no entry of that name", { ...base, name: "Beta" }, true],
    ["case counts", { ...base, name: "0dte iron condor" }, true],
    ["an edited member", { ...base, entry: { ...base.entry, dte: 1 } }, true],
    ["edited and edited back", { ...base, entry: { ...base.entry, dte: 0 } }, false],
    ["a rule switched off and on again", { ...base, exit: { ...base.exit, at_dte: 3 } }, true],
    [
      "a number typed as the core wrote it",
      { ...base, config: { ...base.config, starting_capital: 100000 } },
      false,
    ],
    ["a leg added", { ...base, legs: [...base.legs, new_leg()] }, true],
    // The core stores the name without the white space around it, so the saved entry matches.
    ["blanks around the name", { ...base, name: " 0DTE iron condor " }, false],
    ["a no-break space and a line break around it", { ...base, name: "\u00a00DTE iron condor\n" }, false],
    ["next line and ideographic space", { ...base, name: "\u00850DTE iron condor\u3000" }, false],
    // Not white space to the core: the name it stores keeps these.
    ["a byte order mark", { ...base, name: "\ufeff0DTE iron condor" }, true],
    ["a zero-width space", { ...base, name: "0DTE iron condor\u200b" }, true],
  ];
  for (const [name, strategy, dirty] of table) assert.equal(is_dirty(saved, strategy), dirty, name);
  assert.equal(library_entry(saved, { ...base, name: " 0DTE iron condor " }), base);
});

test("white space is trimmed as the core trims it", () => {
  const table: [string, string][] = [
    ["  Wide fly\t", "Wide fly"],
    ["\u2028\u2029\u00a0Wide\u3000fly\u0085", "Wide\u3000fly"],
    ["\u1680\u2000\u200a\u202f\u205f\u000b\u000cx", "x"],
    ["\ufeffx\u200b", "\ufeffx\u200b"],
    [" \r\n ", ""],
  ];
  for (const [text, trimmed] of table) assert.equal(trim_white_space(text), trimmed, JSON.stringify(text));
});

test("what the editor creates keeps the core's member order and nulls", () => {
  const base = default_strategy();
  const core_leg =
    '{"option_type":"put","side":"short","quantity":1,"strike":{"mode":"delta","value":0.16},"dte_override":null}';
  assert.equal(JSON.stringify(new_leg()), core_leg);

  const off = { ...base, exit: { ...base.exit, profit_target_pct: null } };
  const core_off = JSON.parse(
    DEFAULT_STRATEGY_TEXT.replace('"profit_target_pct":50.0', '"profit_target_pct":null'),
  );
  assert.equal(is_dirty([core_off], off), false, "a rule switched off is null, not missing");

  const table: [string, string][] = [
    [JSON.stringify(frequency_for_mode("daily", { mode: "every_n_days", value: 3 })), '{"mode":"daily"}'],
    [JSON.stringify(frequency_for_mode("on_exit", { mode: "daily" })), '{"mode":"on_exit"}'],
    [
      JSON.stringify(frequency_for_mode("every_n_days", { mode: "daily" })),
      '{"mode":"every_n_days","value":7}',
    ],
    [
      JSON.stringify(frequency_for_mode("every_n_days", { mode: "every_n_days", value: 3 })),
      '{"mode":"every_n_days","value":3}',
    ],
    [JSON.stringify(sizing_for_mode("contracts")), '{"mode":"contracts","value":1}'],
    [JSON.stringify(sizing_for_mode("percent_of_capital")), '{"mode":"percent_of_capital","value":5}'],
  ];
  for (const [made, core] of table) assert.equal(made, core);
});

test("the library select", () => {
  const saved = [saved_as("Alpha"), saved_as("Beta")];
  const table: [string, string, [string, string][]][] = [
    [
      "Beta",
      "an entry: only the saved names",
      [
        ["Alpha", "Alpha"],
        ["Beta", "Beta"],
      ],
    ],
    [
      " Gamma ",
      "no entry: the trimmed name first",
      [
        ["", "Gamma"],
        ["Alpha", "Alpha"],
        ["Beta", "Beta"],
      ],
    ],
    [
      "  ",
      "no name",
      [
        ["", "Unnamed"],
        ["Alpha", "Alpha"],
        ["Beta", "Beta"],
      ],
    ],
  ];
  for (const [name, what, choices] of table) {
    assert.deepEqual(library_choices(saved, saved_as(name)), choices, what);
  }
});

test("the questions name the trimmed name", () => {
  assert.equal(discard_question(saved_as("  Wide fly ")), "Discard unsaved changes to Wide fly?");
  assert.equal(discard_question(saved_as(" ")), "Discard unsaved changes to this strategy?");
  assert.equal(delete_question(saved_as(" Wide fly")), "Delete Wide fly from the library?");
});
