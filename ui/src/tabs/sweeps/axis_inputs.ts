// The axis inputs of the editor: their checks, the axes they send, and which rules are still free.
import type { SweepAxis, SweepSpec } from "../../records";
import { AXIS_KIND_INFO, AXIS_KINDS, is_axis_kind, type AxisKind } from "./axis_kinds";
import { accepts_piece, is_off_word, split_values, VALUE_KIND_DESCRIPTIONS } from "./axis_values";

// One row of the editor: the rule swept, the leg (read only by leg_strike) and the text as typed.
export type AxisInput = { axis: AxisKind; leg: number; text: string };

export const COMBINATION_LIMIT = 10_000;

const same_rule = (a: AxisInput, b: AxisInput) => a.axis === b.axis && (a.axis !== "leg_strike" || a.leg === b.leg);

export function axis_input_error(input: AxisInput, inputs: readonly AxisInput[], position: number): string | null {
  const first = inputs.findIndex((other, index) => index !== position && same_rule(other, input));
  if (first !== -1 && first < position) return `axis ${first + 1} already sweeps this rule`;
  const pieces = split_values(input.text);
  if (pieces.length === 0) return "enter at least one value";
  const info = AXIS_KIND_INFO[input.axis];
  const bad = pieces.filter((piece) => !(info.takes_off && is_off_word(piece)) && !accepts_piece(info.value_kind, piece));
  if (bad.length === 0) return null;
  const description = VALUE_KIND_DESCRIPTIONS[info.value_kind] + (info.takes_off ? ", or off" : "");
  return `cannot read ${bad.join(", ")}, use ${description}`;
}

export const axis_input_errors = (inputs: readonly AxisInput[]) =>
  inputs.map((input, position) => axis_input_error(input, inputs, position));

function finite_number(piece: string): number | null {
  const number = Number(piece);
  return Number.isFinite(number) ? number : null;
}

const present = <T>(values: (T | undefined)[]): T[] => values.filter((value): value is T => value !== undefined);

// Pieces that read as nothing are left out; off words stand for null where the rule takes them.
function values_of(axis: AxisKind, pieces: string[]): (number | string | null)[] {
  switch (axis) {
    case "entry_time":
      return pieces;
    case "exit_time":
      return pieces.map((piece) => (is_off_word(piece) ? null : piece));
    case "profit_target_pct":
    case "stop_loss_pct":
    case "exit_at_dte":
    case "max_days_in_trade":
      return present(pieces.map((piece) => (is_off_word(piece) ? null : (finite_number(piece) ?? undefined))));
    default:
      return present(pieces.map((piece) => finite_number(piece) ?? undefined));
  }
}

// The axis sent for an input; none when its list of values comes out empty.
export function axis_from_input(input: AxisInput): SweepAxis | null {
  const values = values_of(input.axis, split_values(input.text));
  if (values.length === 0) return null;
  return input.axis === "leg_strike" ? { axis: input.axis, leg: input.leg, values } : { axis: input.axis, values };
}

export function sweep_axes(inputs: readonly AxisInput[]): SweepAxis[] {
  return inputs.map(axis_from_input).filter((axis): axis is SweepAxis => axis !== null);
}

export function combination_count(axes: readonly SweepAxis[]): number {
  return axes.reduce((count, axis) => count * axis.values.length, 1);
}

const others = (inputs: readonly AxisInput[], position: number | null) =>
  inputs.filter((_, index) => index !== position);

// The kinds free for the input at position (a new input when position is null).
export function available_axes(inputs: readonly AxisInput[], legs: number, position: number | null): AxisKind[] {
  const rest = others(inputs, position);
  const leg_strikes = rest.filter((input) => input.axis === "leg_strike").length;
  return AXIS_KINDS.filter((kind) =>
    kind === "leg_strike" ? leg_strikes < legs : !rest.some((input) => input.axis === kind),
  );
}

export function first_free_leg(inputs: readonly AxisInput[], legs: number, position: number | null): number {
  const swept = new Set(others(inputs, position).flatMap((input) => (input.axis === "leg_strike" ? [input.leg] : [])));
  for (let leg = 0; leg < legs; leg += 1) if (!swept.has(leg)) return leg;
  return 0;
}

// What "Add axis" appends, or null when every kind is taken.
export function new_axis_input(inputs: readonly AxisInput[], legs: number): AxisInput | null {
  const [kind] = available_axes(inputs, legs, null);
  return kind === undefined ? null : { axis: kind, leg: first_free_leg(inputs, legs, null), text: "" };
}

// Choosing another kind keeps the text; a leg strike takes the lowest leg not yet swept.
export function with_kind(inputs: readonly AxisInput[], legs: number, position: number, axis: AxisKind): AxisInput {
  const input = inputs[position];
  const leg = axis === "leg_strike" ? first_free_leg(inputs, legs, position) : input.leg;
  return { ...input, axis, leg };
}

const value_text = (value: number | string | null) => (value === null ? "off" : String(value));

// The editor's rows for a sweep the core proposes; an axis of a kind the page does not know is left out.
export function inputs_from_sweep(sweep: SweepSpec): AxisInput[] {
  return sweep.axes.flatMap((axis) =>
    is_axis_kind(axis.axis)
      ? [{ axis: axis.axis, leg: axis.axis === "leg_strike" ? (axis.leg ?? 0) : 0, text: axis.values.map(value_text).join(", ") }]
      : [],
  );
}
