import assert from "node:assert/strict";
import { test } from "node:test";
import { linear_scale } from "../../src/charts/linear_scale";

test("positions span the plot between the margins", () => {
  const scale = linear_scale(1320, 280, 101, 0, 10);
  assert.equal(scale.x(0), 58);
  assert.equal(scale.x(100), 1308);
  assert.equal(scale.x(50), 683);
  assert.equal(scale.y(10), 14);
  assert.equal(scale.y(0), 254);
  assert.deepEqual(scale.ticks, [0, 2.5, 5, 7.5, 10]);
});

test("one point sits at the left edge and a flat series spans 1", () => {
  const scale = linear_scale(1320, 230, 1, 5, 5, 3);
  assert.equal(scale.x(0), 58);
  assert.deepEqual(scale.ticks, [5, 5.5, 6]);
  assert.equal(scale.y(5), 204);
  assert.equal(scale.y(6), 14);
});
