import assert from "node:assert/strict";
import { test } from "node:test";
import { exit_breakdown } from "../../src/tabs/backtests/exit_breakdown";
import { skipped_note, trade_cells } from "../../src/tabs/backtests/trade_cells";
import { trade } from "./fixtures";

test("a trade's cells; the exit date only on a later day", () => {
  assert.deepEqual(trade_cells(trade(125.5, "profit_target")), {
    entry: "2024-01-01 09:35",
    exit: "15:45:07",
    reason: "profit target",
    credit: "$250.00",
    margin: "$4,800.00",
    pnl: "$125.50",
    tone: "pos",
  });
  const later = trade_cells(trade(-40, "stop_loss", 19_723, 19_725));
  assert.equal(later.exit, "2024-01-03 15:45:07");
  assert.equal(later.pnl, "-$40.00");
  assert.equal(later.tone, "neg");
  assert.equal(trade_cells(trade(0)).tone, "pos");
  assert.equal(trade_cells({ ...trade(0), entry_value: 310 }).credit, "-$310.00", "a debit");
});

test("exit reasons by count, ties in order of first occurrence", () => {
  const totals = exit_breakdown([
    trade(10, "expiry"),
    trade(-30, "stop_loss"),
    trade(25, "profit_target"),
    trade(-5, "stop_loss"),
    trade(20, "profit_target"),
    trade(1, "time_of_day"),
  ]);
  assert.deepEqual(totals, [
    { reason: "stop_loss", count: 2, pnl: -35 },
    { reason: "profit_target", count: 2, pnl: 45 },
    { reason: "expiry", count: 1, pnl: 10 },
    { reason: "time_of_day", count: 1, pnl: 1 },
  ]);
  assert.deepEqual(exit_breakdown([]), []);
});

test("the skipped-entries note", () => {
  assert.equal(
    skipped_note(1),
    "1 entry was skipped because the account could not carry the position when the rules called for it.",
  );
  assert.equal(
    skipped_note(3),
    "3 entries were skipped because the account could not carry the position when the rules called for it.",
  );
});
