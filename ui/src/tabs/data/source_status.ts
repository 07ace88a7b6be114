// The status rows of the two vendors: the Terminal probe and the saved Databento key.
import type { StatusState } from "../../blocks/blocks";
import { is_error_shaped } from "../../describe_error";
import type { DataSettingsView } from "../../records";
import type { TerminalVersion } from "./window_form";

export type StatusRow = { state: StatusState; text: string };

// The product's ports; the row names them even when a test host moved the Terminal elsewhere.
export const TERMINAL_PORTS: Readonly<Record<TerminalVersion, number>> = { v3: 25503, v2: 25510 };

export const TERMINAL_NOTE =
  "Start the Theta Terminal with your own ThetaData credentials to download new history. The app reads it " +
  "over localhost and never sees your login.";

// A probe in flight reads as looking, even while an earlier version is still known.
export function terminal_status(probing: boolean, version: TerminalVersion | null): StatusRow {
  if (probing) return { state: "waiting", text: "Looking for a Theta Terminal" };
  if (version !== null) {
    return { state: "up", text: `Theta Terminal ${version} answering on port ${TERMINAL_PORTS[version]}` };
  }
  return { state: "down", text: "No Theta Terminal answering on 25503 or 25510" };
}

// A load that found no Terminal answering: whatever the last probe saw no longer holds.
export function terminal_gone(failure: unknown): boolean {
  if (!is_error_shaped(failure) || failure.error !== "theta") return false;
  return is_error_shaped(failure.detail) && failure.detail.error === "unreachable";
}

export function terminal_note_shown(probing: boolean, version: TerminalVersion | null): boolean {
  return !probing && version === null;
}

// Settings not yet read count as no key.
export function key_saved(settings: DataSettingsView | null): boolean {
  return settings?.databento_key_set ?? false;
}

export function key_status(settings: DataSettingsView | null): StatusRow {
  if (!key_saved(settings)) return { state: "down", text: "No Databento key saved" };
  if (settings?.databento_serves_opra) return { state: "up", text: "Databento key saved, OPRA history available" };
  return { state: "waiting", text: "Databento key saved, but it has no OPRA licence yet" };
}

// Databento keys begin "db-".
export function key_placeholder(settings: DataSettingsView | null): string {
  return key_saved(settings) ? "Replace the saved key" : "db-…";
}
