// Run with TZ west of UTC: months are UTC calendar months of the points' dates.
import assert from "node:assert/strict";
import { test } from "node:test";
import { parse_day } from "../../src/formats";
import {
  largest_change,
  month_alpha,
  month_colour,
  monthly_changes,
} from "../../src/tabs/backtests/monthly_changes";
import { point } from "./fixtures";

const at = (date: string, equity: number) => point(parse_day(date)!, equity);

test("each month from the previous month's last equity, the first from the curve's start", () => {
  const changes = monthly_changes([
    at("2024-01-02", 100_000),
    at("2024-01-31", 110_000),
    at("2024-02-01", 90_000),
    at("2024-02-29", 99_000),
    // April without March: a month with no point has no change.
    at("2024-04-01", 99_000),
    at("2025-01-01", 49_500),
  ]);
  assert.deepEqual(changes, [
    { year: 2024, month: 1, change: 10 },
    { year: 2024, month: 2, change: -10 },
    { year: 2024, month: 4, change: 0 },
    { year: 2025, month: 1, change: -50 },
  ]);
});

test("a month after equity at or below 0 counts 0", () => {
  const changes = monthly_changes([
    at("2024-01-02", 0),
    at("2024-02-02", 500),
    at("2024-03-02", -10),
    at("2024-04-02", 20),
  ]);
  assert.deepEqual(
    changes.map((month) => month.change),
    [0, 0, -102, 0],
  );
});

test("months are ordered by year and month, whatever the order of the points", () => {
  const changes = monthly_changes([at("2024-03-05", 100), at("2024-01-05", 110), at("2024-03-06", 121)]);
  assert.deepEqual(
    changes.map(({ year, month }) => [year, month]),
    [
      [2024, 1],
      [2024, 3],
    ],
  );
  assert.equal(changes[1].change, 10);
});

test("cell colours: alpha 0.08 to 0.5 against the largest change, at least 0.1", () => {
  assert.equal(largest_change([]), 0.1);
  assert.equal(largest_change([{ year: 2024, month: 1, change: 0.02 }]), 0.1);
  assert.equal(
    largest_change([
      { year: 2024, month: 1, change: 1 },
      { year: 2024, month: 2, change: -4 },
    ]),
    4,
  );
  const table: [number, number, number][] = [
    [0, 4, 0.08],
    [4, 4, 0.5],
    [-2, 4, 0.29],
    [9, 4, 0.5],
  ];
  for (const [change, largest, alpha] of table)
    assert.ok(Math.abs(month_alpha(change, largest) - alpha) < 1e-12);
  assert.equal(month_colour(0, 4), "rgba(79, 169, 107, 0.08)");
  assert.equal(month_colour(-4, 4), "rgba(201, 74, 59, 0.5)");
});
