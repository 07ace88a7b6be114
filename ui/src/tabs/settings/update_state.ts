// The updates block's states and the tally of a download's events.
import type { DownloadEvent, Update } from "../../records";

export type UpdateState =
  | { state: "idle" }
  | { state: "checking" }
  | { state: "available"; update: Update }
  | { state: "current" }
  | { state: "downloading"; percent: number }
  | { state: "ready" }
  | { state: "failed"; message: string };

export type DownloadTally = { size: number; received: number };

export const empty_tally: DownloadTally = { size: 0, received: 0 };

export function tally_download(tally: DownloadTally, event: DownloadEvent): DownloadTally {
  switch (event.event) {
    case "Started":
      return { ...tally, size: event.data.contentLength ?? 0 };
    case "Progress":
      return { ...tally, received: tally.received + event.data.chunkLength };
    case "Finished":
      return tally;
  }
}

// Stays at 0 while the size is unknown.
export function download_percent(tally: DownloadTally): number {
  return tally.size === 0 ? 0 : Math.round((tally.received / tally.size) * 100);
}

// The Available row. While downloading and once ready the row keeps showing the version found.
export function available_text(update: UpdateState, found: string | null): string {
  switch (update.state) {
    case "available":
      return update.update.version;
    case "current":
      return "up to date";
    case "downloading":
    case "ready":
      return found ?? "not checked";
    default:
      return "not checked";
  }
}
