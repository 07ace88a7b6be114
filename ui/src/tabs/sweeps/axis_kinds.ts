// The rules a sweep can vary, in the order of the kind select and of "Add axis", and how the
// values of each are typed.

export type ValueKind = "count" | "positive_count" | "number" | "positive_number" | "time";

export const AXIS_KINDS = [
  "entry_dte",
  "entry_time",
  "profit_target_pct",
  "stop_loss_pct",
  "exit_time",
  "exit_at_dte",
  "max_days_in_trade",
  "contracts",
  "percent_of_capital",
  "leg_strike",
] as const;

export type AxisKind = (typeof AXIS_KINDS)[number];

export type AxisKindInfo = {
  caption: string;
  value_kind: ValueKind;
  placeholder: string;
  // Whether the word off (or none, or -) turns the rule off.
  takes_off: boolean;
};

export const AXIS_KIND_INFO: Readonly<Record<AxisKind, AxisKindInfo>> = {
  entry_dte: { caption: "entry DTE", value_kind: "count", placeholder: "0, 1, 7", takes_off: false },
  entry_time: { caption: "entry time", value_kind: "time", placeholder: "09:35, 10:00, 11:00", takes_off: false },
  profit_target_pct: {
    caption: "profit target %",
    value_kind: "positive_number",
    placeholder: "25, 50, 75, off",
    takes_off: true,
  },
  stop_loss_pct: {
    caption: "stop loss %",
    value_kind: "positive_number",
    placeholder: "100, 200, 300, off",
    takes_off: true,
  },
  exit_time: { caption: "exit time", value_kind: "time", placeholder: "15:00, 15:45, off", takes_off: true },
  exit_at_dte: { caption: "exit DTE", value_kind: "count", placeholder: "0, 7, 21, off", takes_off: true },
  max_days_in_trade: { caption: "max days", value_kind: "count", placeholder: "1, 3, 7, off", takes_off: true },
  contracts: { caption: "contracts", value_kind: "positive_count", placeholder: "1, 2, 5", takes_off: false },
  percent_of_capital: {
    caption: "capital %",
    value_kind: "positive_number",
    placeholder: "2, 5, 10",
    takes_off: false,
  },
  leg_strike: { caption: "leg strike", value_kind: "number", placeholder: "0.10, 0.16, 0.30", takes_off: false },
};

export function is_axis_kind(text: string): text is AxisKind {
  return (AXIS_KINDS as readonly string[]).includes(text);
}
