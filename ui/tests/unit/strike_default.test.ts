import assert from "node:assert/strict";
import { test } from "node:test";
import { strike_default, strike_seed } from "../../src/tabs/strategies/strike_default";

test("the strike seed: the spot rounded to a step of 5 from 200, else 1", () => {
  const table: [number | null, number][] = [
    [4712.4, 4710],
    [4712.5, 4715],
    [187.6, 188],
    [187.5, 188],
    [200, 200],
    [199.5, 200],
    [202.5, 205],
    [0.4, 0],
    [null, 4700],
    [0, 4700],
    [-12, 4700],
    [NaN, 4700],
  ];
  for (const [spot, seed] of table) assert.equal(strike_seed(spot), seed, String(spot));
});

// The loaded_chain answer of a bridge that answers nothing else.
function bridge_answering(answer: Promise<unknown>) {
  globalThis.__kestrune = {
    invoke: (command) =>
      command === "loaded_chain" ? answer : Promise.reject(`Command ${command} not found`),
    channel: () => ({ toJSON: () => ({ __channel: 0 }) }),
  };
}

test("the seed of each strike mode", async () => {
  assert.equal(await strike_default("delta"), 0.16);
  assert.equal(await strike_default("offset_pct"), -2);
  const table: [string, Promise<unknown>, number][] = [
    ["a chain", Promise.resolve({ spot: 5123.7 }), 5125],
    ["no chain", Promise.resolve(null), 4700],
    ["a chain without a spot", Promise.resolve({ spot: null }), 4700],
    ["a failed call", Promise.reject({ error: "internal", detail: "x" }), 4700],
  ];
  for (const [name, answer, seed] of table) {
    bridge_answering(answer);
    assert.equal(await strike_default("absolute"), seed, name);
  }
  globalThis.__kestrune = undefined;
  assert.equal(await strike_default("absolute"), 4700, "a preview has no chain");
});
