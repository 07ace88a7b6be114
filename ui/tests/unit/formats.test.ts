// Run with TZ west of UTC: a date format that used local time would be a day early.
import assert from "node:assert/strict";
import { test } from "node:test";
import {
  format_count,
  format_day,
  format_elapsed,
  format_minute,
  format_minute_second,
  format_money,
  format_percent,
  format_short_money,
  format_size,
  format_whole_dollars,
  parse_day,
} from "../../src/formats";

test("runs west of UTC", () => {
  assert.ok(new Date(0).getTimezoneOffset() > 0, "set TZ to a zone west of UTC");
});

test("format_day and parse_day are UTC", () => {
  const table: [number, string][] = [
    [0, "1970-01-01"],
    [-1, "1969-12-31"],
    [19_723, "2024-01-01"],
    [19_782, "2024-02-29"],
    [20_443, "2025-12-21"],
    [-719_528, "0000-01-01"],
  ];
  for (const [day, text] of table) {
    assert.equal(format_day(day), text);
    assert.equal(parse_day(text), day);
  }
  for (const text of ["", "2024-1-01", "20240101", "2024-01-01T00:00"]) assert.equal(parse_day(text), null, text);
  assert.equal(parse_day("0050-03-01"), -701_206, "years below 100 are not moved to the 1900s");
});

test("format_minute and format_minute_second", () => {
  assert.equal(format_minute(570), "09:30");
  assert.equal(format_minute(0), "00:00");
  assert.equal(format_minute(960), "16:00");
  assert.equal(format_minute(1439), "23:59");
  assert.equal(format_minute_second(570, 5), "09:30:05");
});

test("money formats", () => {
  const table: [number, string, string][] = [
    [0, "$0.00", "$0"],
    [-0, "$0.00", "$0"],
    [-0.004, "$0.00", "$0"],
    [1234.5, "$1,234.50", "$1,235"],
    [-1234.5, "-$1,234.50", "-$1,235"],
    [0.005, "$0.01", "$0"],
    [1_000_000, "$1,000,000.00", "$1,000,000"],
  ];
  for (const [amount, money, whole] of table) {
    assert.equal(format_money(amount), money, `format_money(${amount})`);
    assert.equal(format_whole_dollars(amount), whole, `format_whole_dollars(${amount})`);
  }
});

test("format_short_money", () => {
  const table: [number, string][] = [
    [-1500, "-$2k"],
    [999, "$999"],
    [2_345_678, "$2.3m"],
    [950.4, "$950"],
    [12_400, "$12k"],
    [1_000_000, "$1.0m"],
    [-0.2, "$0"],
    [0, "$0"],
  ];
  for (const [amount, text] of table) assert.equal(format_short_money(amount), text, String(amount));
});

test("format_size", () => {
  const table: [number, string][] = [
    [0, "0 B"],
    [512, "512 B"],
    [1023, "1023 B"],
    [1024, "1.0 KB"],
    [1536, "1.5 KB"],
    [10_240, "10 KB"],
    [5 * 1024 ** 2, "5.0 MB"],
    [3 * 1024 ** 3, "3.0 GB"],
    [2048 * 1024 ** 4, "2048 TB"],
  ];
  for (const [bytes, text] of table) assert.equal(format_size(bytes), text, String(bytes));
});

test("format_elapsed", () => {
  const table: [number, string][] = [
    [0, "0s"],
    [59, "59s"],
    [59.9, "59s"],
    [60, "1m 0s"],
    [61, "1m 1s"],
    [3599, "59m 59s"],
    [3600, "1h 0m"],
    [3720, "1h 2m"],
  ];
  for (const [seconds, text] of table) assert.equal(format_elapsed(seconds), text, String(seconds));
});

test("format_count follows the locale (en-US here)", () => {
  assert.equal(format_count(1300), "1,300");
  assert.equal(format_count(7), "7");
});

test("format_percent", () => {
  assert.equal(format_percent(12.345, 1), "12.3%");
  assert.equal(format_percent(-0.01, 1), "0.0%");
  assert.equal(format_percent(-5, 0), "-5%");
});
