import assert from "node:assert/strict";
import { test } from "node:test";
import {
  number_from_text,
  optional_text,
  read_number,
  text_for_optional_text,
  text_for_value,
  type NumberRules,
} from "../../src/inputs/input_text";

test("read_number takes plain decimals only", () => {
  const table: [string, number | null][] = [
    ["", null],
    ["   ", null],
    ["1.", 1],
    [" 2.5 ", 2.5],
    [".5", 0.5],
    ["-", null],
    ["-3", -3],
    ["+3", 3],
    ["1e3", 1000],
    ["0x10", null],
    ["Infinity", null],
    ["1e999", null],
    ["1,5", null],
    ["abc", null],
  ];
  for (const [text, number] of table) assert.equal(read_number(text), number, JSON.stringify(text));
});

test("number_from_text applies whole and minimum", () => {
  const table: [string, NumberRules, number | null][] = [
    ["2.5", { whole: true }, 3],
    ["-2.5", { whole: true }, -2],
    ["2.4", { whole: true }, 2],
    ["0", { whole: true, minimum: 1 }, 1],
    ["-5", { minimum: 0 }, 0],
    ["0.65", { minimum: 0 }, 0.65],
    ["0.4", { whole: true, minimum: 1 }, 1],
    ["x", { minimum: 1 }, null],
    ["", {}, null],
  ];
  for (const [text, rules, number] of table) {
    assert.equal(number_from_text(text, rules), number, `${JSON.stringify(text)} ${JSON.stringify(rules)}`);
  }
});

test("an outside change replaces the text only when it does not read as the value", () => {
  const table: [string, number | null, string][] = [
    ["1.", 1, "1."],
    ["1.0", 1, "1.0"],
    ["01", 1, "01"],
    ["1", 2, "2"],
    ["abc", 5, "5"],
    ["", null, ""],
    ["3", null, ""],
    ["", 0, "0"],
    ["0.1", 0.1, "0.1"],
    ["2.5", 3, "3"],
  ];
  for (const [text, value, shown] of table) assert.equal(text_for_value(text, value), shown, `${text} ${value}`);
});

test("optional text is off when blank and kept as typed otherwise", () => {
  assert.equal(optional_text(""), null);
  assert.equal(optional_text("  "), null);
  assert.equal(optional_text(" 15:45 "), " 15:45 ");
  assert.equal(text_for_optional_text(" 15:45 ", " 15:45 "), " 15:45 ");
  assert.equal(text_for_optional_text("  ", null), "  ");
  assert.equal(text_for_optional_text("15:45", null), "");
  assert.equal(text_for_optional_text("15:45", "16:00"), "16:00");
});
