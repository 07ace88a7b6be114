import assert from "node:assert/strict";
import { test } from "node:test";
import type { ChartPoint } from "../../src/charts/chart_point";
import { decimate } from "../../src/charts/decimate";

const series = (values: number[]): ChartPoint[] => values.map((value, index) => ({ index, value, date: 0 }));
const positions = (points: ChartPoint[]) => points.map((point) => point.index);

test("up to 1,300 points are drawn whole", () => {
  for (const n of [0, 1, 2, 1300]) {
    const points = series(Array.from({ length: n }, (_, i) => Math.sin(i)));
    assert.deepEqual(decimate(points), points, `${n} points`);
  }
});

test("1,301 points are cut into buckets of 2", () => {
  // A flat series keeps the first point of every bucket, and the lone last point closes it.
  const kept = decimate(series(new Array(1301).fill(100)));
  assert.deepEqual(
    positions(kept),
    Array.from({ length: 651 }, (_, k) => 2 * k),
  );
});

test("each bucket gives its first lowest and first highest point, in position order", () => {
  // 6,500 points make buckets of 5. Even buckets rise after a dip, odd ones fall after a peak;
  // both extremes appear twice, and the first of each is the one kept.
  const rising = [5, 1, 9, 1, 9];
  const falling = [5, 9, 1, 9, 1];
  const values = Array.from({ length: 1300 }, (_, bucket) => (bucket % 2 === 0 ? rising : falling)).flat();
  const kept = decimate(series(values));
  const expected = [0];
  for (let bucket = 0; bucket < 1300; bucket += 1) expected.push(bucket * 5 + 1, bucket * 5 + 2);
  expected.push(6499);
  assert.deepEqual(positions(kept), expected, "first point put in front, last point appended");
  assert.ok(kept.every((point) => point.value === values[point.index]), "points keep their positions");
});

test("the ends are not repeated when a bucket already keeps them", () => {
  const values = Array.from({ length: 2600 }, (_, i) => i);
  const kept = decimate(series(values));
  assert.equal(kept.length, 2600, "a rising series keeps both points of every bucket of 2");
  assert.deepEqual(positions(kept.slice(0, 2)), [0, 1]);
  assert.deepEqual(positions(kept.slice(-2)), [2598, 2599]);
});

test("a single peak inside a long series survives", () => {
  const values = new Array(100_000).fill(0);
  values[54_321] = 7;
  values[76_543] = -3;
  const kept = decimate(series(values));
  assert.ok(kept.length <= 2 * 1300 + 2);
  assert.ok(kept.some((point) => point.index === 54_321 && point.value === 7));
  assert.ok(kept.some((point) => point.index === 76_543 && point.value === -3));
  assert.equal(kept[0].index, 0);
  assert.equal(kept[kept.length - 1].index, 99_999);
});
