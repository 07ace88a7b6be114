// Run with TZ west of UTC: a label read in local time would fall a quarter early at its edges.
import assert from "node:assert/strict";
import { test } from "node:test";
import type { ChartPoint } from "../../src/charts/chart_point";
import { quarter_labels } from "../../src/charts/quarter_labels";
import { parse_day } from "../../src/formats";

const day = (text: string) => parse_day(text)!;
const points = (dates: string[]): ChartPoint[] =>
  dates.map((date, index) => ({ index, value: 0, date: day(date) }));
const x = (position: number) => 100 + position * 10;

test("a label wherever the UTC quarter changes", () => {
  const labels = quarter_labels(
    points([
      "2023-12-29",
      "2023-12-31",
      "2024-01-01",
      "2024-03-31",
      "2024-04-01",
      "2024-09-30",
      "2024-10-01",
      "2100-01-01",
    ]),
    x,
  );
  assert.deepEqual(labels, [
    { x: 100, text: "Dec '23" },
    { x: 120, text: "Jan '24" },
    { x: 140, text: "Apr '24" },
    { x: 150, text: "Sep '24" },
    { x: 160, text: "Oct '24" },
    { x: 170, text: "Jan '00" },
  ]);
});

test("the same quarter in another year is a change", () => {
  const labels = quarter_labels(points(["2023-02-01", "2024-02-01"]), x);
  assert.deepEqual(
    labels.map((label) => label.text),
    ["Feb '23", "Feb '24"],
  );
});

// One point on the first day of each of `count` quarters from 2000.
function quarters(count: number): ChartPoint[] {
  return points(
    Array.from(
      { length: count },
      (_, q) => `${2000 + Math.floor(q / 4)}-${String((q % 4) * 3 + 1).padStart(2, "0")}-01`,
    ),
  );
}

test("at most twelve labels: the first and every k-th after it", () => {
  const table: [number, number[]][] = [
    [0, []],
    [1, [0]],
    [12, Array.from({ length: 12 }, (_, i) => i)],
    [13, [0, 2, 4, 6, 8, 10, 12]],
    [30, [0, 3, 6, 9, 12, 15, 18, 21, 24, 27]],
    [37, [0, 4, 8, 12, 16, 20, 24, 28, 32, 36]],
  ];
  for (const [count, kept] of table) {
    const labels = quarter_labels(quarters(count), (position) => position);
    assert.deepEqual(
      labels.map((label) => label.x),
      kept,
      `${count} quarters`,
    );
  }
  assert.equal(quarter_labels(quarters(13), x)[1].text, "Jul '00");
});
