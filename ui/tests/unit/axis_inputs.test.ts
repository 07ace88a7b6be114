import assert from "node:assert/strict";
import { test } from "node:test";
import type { SweepAxis, SweepSpec } from "../../src/records";
import type { AxisKind } from "../../src/tabs/sweeps/axis_kinds";
import {
  available_axes,
  axis_from_input,
  axis_input_error,
  axis_input_errors,
  combination_count,
  COMBINATION_LIMIT,
  first_free_leg,
  inputs_from_sweep,
  new_axis_input,
  sweep_axes,
  with_kind,
  type AxisInput,
} from "../../src/tabs/sweeps/axis_inputs";

const input = (axis: AxisKind, text: string, leg = 0): AxisInput => ({ axis, leg, text });

test("axis_input_error of one axis input", () => {
  const table: [AxisInput, string | null][] = [
    [input("profit_target_pct", "25, 50, 75"), null],
    [input("profit_target_pct", "25, off, OFF, None, -"), null],
    [input("profit_target_pct", ""), "enter at least one value"],
    [input("profit_target_pct", ", ,"), "enter at least one value"],
    [input("profit_target_pct", "abc, 0, 5"), "cannot read abc, 0, use numbers above 0, or off"],
    [input("entry_dte", "0, 1, 7"), null],
    [input("entry_dte", "1.5, -1, off"), "cannot read 1.5, -1, off, use whole numbers 0 or more"],
    [input("contracts", "0, 1, 2"), "cannot read 0, use whole numbers 1 or more"],
    [input("percent_of_capital", "none"), "cannot read none, use numbers above 0"],
    [input("leg_strike", "-0.5, .5, 5., 1e3"), "cannot read 1e3, use numbers"],
    [input("entry_time", "9:35, 24:00, 9:5"), "cannot read 24:00, 9:5, use times as HH:MM between 00:00 and 23:59"],
    [input("entry_time", "off"), "cannot read off, use times as HH:MM between 00:00 and 23:59"],
    [input("exit_time", "15:45, off"), null],
    [input("exit_time", "3pm"), "cannot read 3pm, use times as HH:MM between 00:00 and 23:59, or off"],
    [input("exit_at_dte", "0, 7, -"), null],
    [input("max_days_in_trade", "2.5"), "cannot read 2.5, use whole numbers 0 or more, or off"],
  ];
  for (const [axis_input, message] of table) {
    assert.equal(axis_input_error(axis_input, [axis_input], 0), message, JSON.stringify(axis_input));
  }
});

test("only the later of two axis inputs on one rule is told", () => {
  const inputs = [
    input("stop_loss_pct", "100"),
    input("leg_strike", "0.1", 0),
    input("leg_strike", "0.2", 1),
    input("stop_loss_pct", ""),
    input("leg_strike", "0.3", 1),
  ];
  assert.deepEqual(axis_input_errors(inputs), [
    null,
    null,
    null,
    "axis 1 already sweeps this rule",
    "axis 3 already sweeps this rule",
  ]);
});

test("axis_from_input: the values sent, null turning a rule off", () => {
  const table: [AxisInput, SweepAxis | null][] = [
    [input("profit_target_pct", "25, off, 50.5"), { axis: "profit_target_pct", values: [25, null, 50.5] }],
    [input("stop_loss_pct", "NONE, abc, -"), { axis: "stop_loss_pct", values: [null, null] }],
    [input("exit_at_dte", "0, 7, off"), { axis: "exit_at_dte", values: [0, 7, null] }],
    [input("max_days_in_trade", "Off"), { axis: "max_days_in_trade", values: [null] }],
    [input("exit_time", "15:45, off, 3pm"), { axis: "exit_time", values: ["15:45", null, "3pm"] }],
    [input("entry_time", "9:35, 10:00"), { axis: "entry_time", values: ["9:35", "10:00"] }],
    [input("entry_dte", "0, x, 7"), { axis: "entry_dte", values: [0, 7] }],
    [input("contracts", "off"), null],
    [input("percent_of_capital", "2, 5"), { axis: "percent_of_capital", values: [2, 5] }],
    [input("leg_strike", "0.10, .16", 2), { axis: "leg_strike", leg: 2, values: [0.1, 0.16] }],
    [input("profit_target_pct", " , "), null],
  ];
  for (const [axis_input, axis] of table) assert.deepEqual(axis_from_input(axis_input), axis, JSON.stringify(axis_input));
});

test("the axes sent leave out empty inputs and keep the order", () => {
  const inputs = [input("contracts", "1, 2"), input("entry_dte", ""), input("exit_time", "off, 15:00")];
  assert.deepEqual(sweep_axes(inputs), [
    { axis: "contracts", values: [1, 2] },
    { axis: "exit_time", values: [null, "15:00"] },
  ]);
});

test("the count and its limit", () => {
  const values = (n: number) => Array.from({ length: n }, (_, i) => i + 1).join(", ");
  const count = (...texts: string[]) => combination_count(sweep_axes(texts.map((text, i) => input(i ? "stop_loss_pct" : "profit_target_pct", text))));
  assert.equal(count(), 1);
  assert.equal(count("25, 50, 75", "100, 150, 200, 300"), 12);
  assert.equal(count("25, , 50"), 2);
  assert.equal(count(values(100), values(100)), COMBINATION_LIMIT);
  assert.equal(count(values(10001)), 10_001);
  assert.equal(count(values(100), values(101)), 10_100);
});

test("available_axes and first_free_leg", () => {
  const inputs = [input("entry_dte", "0"), input("leg_strike", "0.1", 0), input("leg_strike", "0.2", 2)];
  const all_but = (...taken: AxisKind[]) =>
    (["entry_dte", "entry_time", "profit_target_pct", "stop_loss_pct", "exit_time", "exit_at_dte", "max_days_in_trade", "contracts", "percent_of_capital", "leg_strike"] as AxisKind[]).filter(
      (kind) => !taken.includes(kind),
    );
  // Four legs: two of them swept, so leg strike is still free.
  assert.deepEqual(available_axes(inputs, 4, null), all_but("entry_dte"));
  assert.equal(first_free_leg(inputs, 4, null), 1);
  // The axis input at 0 may keep its own kind.
  assert.deepEqual(available_axes(inputs, 4, 0), all_but());
  // Two legs, both swept: only the leg strike inputs themselves may be leg strike.
  assert.deepEqual(available_axes(inputs, 2, null), all_but("entry_dte", "leg_strike"));
  assert.deepEqual(available_axes(inputs, 2, 1), all_but("entry_dte"));
  assert.equal(first_free_leg(inputs, 2, 1), 0);
  assert.equal(first_free_leg(inputs, 3, 2), 1);
  assert.equal(first_free_leg([input("leg_strike", "", 0)], 1, null), 0, "0 when every leg is swept");
  assert.equal(first_free_leg([], 0, null), 0);
  // Without legs leg strike is never free.
  assert.deepEqual(available_axes([], 0, null), all_but("leg_strike"));
});

test("Add axis takes the first free kind until every kind is used", () => {
  let inputs: AxisInput[] = [input("entry_dte", "0"), input("profit_target_pct", "50")];
  const added: [AxisKind, number][] = [];
  for (let next = new_axis_input(inputs, 2); next !== null; next = new_axis_input(inputs, 2)) {
    added.push([next.axis, next.leg]);
    assert.equal(next.text, "");
    inputs = [...inputs, next];
  }
  assert.deepEqual(added, [
    ["entry_time", 0],
    ["stop_loss_pct", 0],
    ["exit_time", 0],
    ["exit_at_dte", 0],
    ["max_days_in_trade", 0],
    ["contracts", 0],
    ["percent_of_capital", 0],
    ["leg_strike", 0],
    ["leg_strike", 1],
  ]);
  assert.equal(new_axis_input([input("leg_strike", "")], 1)?.axis, "entry_dte");
});

test("choosing a kind keeps the text; leg strike takes the lowest free leg", () => {
  const inputs = [input("leg_strike", "0.1", 0), input("contracts", "0.16", 3)];
  assert.deepEqual(with_kind(inputs, 4, 1, "leg_strike"), input("leg_strike", "0.16", 1));
  assert.deepEqual(with_kind(inputs, 4, 1, "entry_dte"), input("entry_dte", "0.16", 3));
});

test("inputs_from_sweep writes the values back as text", () => {
  const sweep = {
    base: {},
    axes: [
      { axis: "profit_target_pct", values: [25.0, 50.0, 75.0] },
      { axis: "stop_loss_pct", values: [100.0, 150.0, 200.0, 300.0] },
      { axis: "exit_time", values: ["15:45", null] },
      { axis: "leg_strike", leg: 2, values: [0.1, 0.16] },
      { axis: "martian", values: [1] },
    ],
  } as unknown as SweepSpec;
  const inputs = inputs_from_sweep(sweep);
  assert.deepEqual(inputs, [
    input("profit_target_pct", "25, 50, 75"),
    input("stop_loss_pct", "100, 150, 200, 300"),
    input("exit_time", "15:45, off"),
    input("leg_strike", "0.1, 0.16", 2),
  ]);
  assert.equal(combination_count(sweep_axes(inputs.slice(0, 2))), 12);
});
