import assert from "node:assert/strict";
import { test } from "node:test";
import type { ValueKind } from "../../src/tabs/sweeps/axis_kinds";
import { accepts_piece, is_off_word, split_values } from "../../src/tabs/sweeps/axis_values";

test("split_values trims and drops empty pieces", () => {
  const table: [string, string[]][] = [
    ["25, 50, 75", ["25", "50", "75"]],
    ["25, , 50", ["25", "50"]],
    [", ,", []],
    ["", []],
    ["  9:35 ,10:00  ", ["9:35", "10:00"]],
    ["1 2", ["1 2"]],
  ];
  for (const [text, pieces] of table) assert.deepEqual(split_values(text), pieces, JSON.stringify(text));
});

test("off words in any case", () => {
  for (const word of ["off", "OFF", "None", "-", "nOnE"]) assert.ok(is_off_word(word), word);
  for (const word of ["of", "no", "--", "null", "0"]) assert.ok(!is_off_word(word), word);
});

test("pieces each value kind accepts", () => {
  // piece, then count, positive_count, number, positive_number, time
  const kinds: ValueKind[] = ["count", "positive_count", "number", "positive_number", "time"];
  const table: [string, boolean, boolean, boolean, boolean, boolean][] = [
    ["0", true, false, true, false, false],
    ["1", true, true, true, true, false],
    ["7", true, true, true, true, false],
    ["5.", true, true, true, true, false],
    ["+3", true, true, true, true, false],
    ["1.5", false, false, true, true, false],
    ["-1", false, false, true, false, false],
    ["-0.5", false, false, true, false, false],
    [".5", false, false, true, true, false],
    ["0.16", false, false, true, true, false],
    ["1e3", false, false, false, false, false],
    ["1 000", false, false, false, false, false],
    [".", false, false, false, false, false],
    ["-", false, false, false, false, false],
    ["0x10", false, false, false, false, false],
    ["Infinity", false, false, false, false, false],
    ["abc", false, false, false, false, false],
    ["9:35", false, false, false, false, true],
    ["09:35", false, false, false, false, true],
    ["00:00", false, false, false, false, true],
    ["23:59", false, false, false, false, true],
    ["24:00", false, false, false, false, false],
    ["9:5", false, false, false, false, false],
    ["12:60", false, false, false, false, false],
    ["123:00", false, false, false, false, false],
    ["9.35", false, false, true, true, false],
  ];
  for (const [piece, ...expected] of table) {
    const got = kinds.map((kind) => accepts_piece(kind, piece));
    assert.deepEqual(got, expected, `"${piece}" as ${kinds.join(", ")}`);
  }
});
