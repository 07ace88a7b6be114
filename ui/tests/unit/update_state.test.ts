import assert from "node:assert/strict";
import { test } from "node:test";
import type { DownloadEvent } from "../../src/records";
import {
  available_text,
  download_percent,
  empty_tally,
  tally_download,
} from "../../src/tabs/settings/update_state";

const started = (contentLength: number | null): DownloadEvent => ({ event: "Started", data: { contentLength } });
const chunk = (chunkLength: number): DownloadEvent => ({ event: "Progress", data: { chunkLength } });
const finished: DownloadEvent = { event: "Finished" };

function percents(events: DownloadEvent[]): number[] {
  let tally = empty_tally;
  return events.map((event) => {
    tally = tally_download(tally, event);
    return download_percent(tally);
  });
}

test("download percent", () => {
  assert.deepEqual(percents([started(1000), chunk(333), chunk(334), chunk(333), finished]), [0, 33, 67, 100, 100]);
  assert.deepEqual(percents([started(null), chunk(500), chunk(500), finished]), [0, 0, 0, 0]);
  assert.deepEqual(percents([chunk(10), started(20), chunk(5)]), [0, 50, 75]);
  assert.deepEqual(percents([started(200), chunk(1)]), [0, 1]);
});

test("the Available row", () => {
  const table: [Parameters<typeof available_text>[0], string | null, string][] = [
    [{ state: "idle" }, null, "not checked"],
    [{ state: "checking" }, null, "not checked"],
    [{ state: "failed", message: "x" }, "9.9.9", "not checked"],
    [{ state: "current" }, null, "up to date"],
    [{ state: "available", update: { version: "9.9.9" } }, null, "9.9.9"],
    [{ state: "downloading", percent: 40 }, "9.9.9", "9.9.9"],
    [{ state: "ready" }, "9.9.9", "9.9.9"],
  ];
  for (const [state, found, text] of table) assert.equal(available_text(state, found), text, state.state);
});
