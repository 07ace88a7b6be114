// Texts built from records, shared by the tabs.
import type { Fact } from "./blocks/blocks";
import { format_count, format_day, RANGE } from "./formats";
import type { EntryFrequency, ExitReason, LoadedChainSummary, LoadReport, Sizing } from "./records";

export function load_source_text(report: LoadReport): string {
  const from = report.pulled_from;
  if (report.days_pulled === 0 || from === null) return "all from cache";
  const vendor = from.vendor === "theta" ? `Terminal ${from.version}` : "Databento";
  if (report.days_cached === 0) return `downloaded via ${vendor}`;
  return `${report.days_cached} cached, ${report.days_pulled} via ${vendor}`;
}

// The facts on the strips of Backtests, Sweeps and Data.
export function chain_facts(chain: LoadedChainSummary | null): Fact[] {
  if (chain === null) return [{ label: "Data", value: "generated chain" }];
  const window =
    chain.first === null || chain.last === null
      ? "empty"
      : `${format_day(chain.first.date)}${RANGE}${format_day(chain.last.date)}`;
  return [
    { label: "Root", value: chain.option_root },
    { label: "Window", value: window },
    { label: "Bars", value: format_count(chain.bars) },
    { label: "Source", value: load_source_text(chain.source) },
  ];
}

export function sizing_text(sizing: Sizing): string {
  if (sizing.mode === "percent_of_capital") return `${sizing.value}% of capital`;
  return sizing.value === 1 ? `${sizing.value} contract` : `${sizing.value} contracts`;
}

export function frequency_text(frequency: EntryFrequency): string {
  switch (frequency.mode) {
    case "daily":
      return "daily";
    case "every_n_days":
      return `every ${frequency.value} days`;
    case "on_exit":
      return "on exit";
  }
}

export const exit_reason_labels: Readonly<Record<ExitReason, string>> = {
  profit_target: "profit target",
  stop_loss: "stop loss",
  time_of_day: "time exit",
  dte: "DTE exit",
  max_days: "max days",
  expiry: "expiry",
  end_of_data: "end of data",
};
