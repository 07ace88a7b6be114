import assert from "node:assert/strict";
import { test } from "node:test";
import { decimate } from "../../src/charts/decimate";

const every_position = (n: number) => Array.from({ length: n }, (_, i) => i);

test("up to 1,300 points are drawn whole", () => {
  for (const n of [0, 1, 2, 1300]) {
    assert.deepEqual(
      decimate(Array.from({ length: n }, (_, i) => Math.sin(i))),
      every_position(n),
      `${n} points`,
    );
  }
});

test("1,301 points are cut into buckets of 2", () => {
  // A flat series keeps the first point of every bucket, and the lone last point closes it.
  assert.deepEqual(
    decimate(new Array(1301).fill(100)),
    every_position(651).map((k) => 2 * k),
  );
});

test("each bucket gives its first lowest and first highest point, in position order", () => {
  // 6,500 points make buckets of 5. Even buckets rise after a dip, odd ones fall after a peak;
  // both extremes appear twice, and the first of each is the one kept.
  const rising = [5, 1, 9, 1, 9];
  const falling = [5, 9, 1, 9, 1];
  const values = every_position(1300).flatMap((bucket) => (bucket % 2 === 0 ? rising : falling));
  const expected = [0];
  for (let bucket = 0; bucket < 1300; bucket += 1) expected.push(bucket * 5 + 1, bucket * 5 + 2);
  expected.push(6499);
  assert.deepEqual(decimate(values), expected, "first point put in front, last point appended");
});

test("the ends are not repeated when a bucket already keeps them", () => {
  const kept = decimate(every_position(2600));
  assert.deepEqual(kept, every_position(2600), "a rising series keeps both points of every bucket of 2");
  const falling = decimate(every_position(2601).map((i) => -i));
  assert.deepEqual(falling.slice(0, 4), [0, 2, 3, 5], "buckets of 3 keep their first and last");
  assert.deepEqual(falling.slice(-3), [2597, 2598, 2600]);
});

test("a single peak inside a long series survives", () => {
  const values = new Float64Array(100_000);
  values[54_321] = 7;
  values[76_543] = -3;
  const kept = decimate(values);
  assert.ok(kept.length <= 2 * 1300 + 2);
  assert.ok(kept.includes(54_321) && kept.includes(76_543));
  assert.equal(kept[0], 0);
  assert.equal(kept[kept.length - 1], 99_999);
});
