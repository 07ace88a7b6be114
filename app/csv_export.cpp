/*
 * Builds the export CSV texts. Each table is assembled as rows of strings and appended through
 * write_csv_row, using local helpers for dates, money (two decimals), prices (four decimals) and
 * times. Trade rows are padded to the widest trade's leg count so every row matches the header's
 * width. Sweep rows pair each run's axis value texts with the fifteen statistics from
 * stats_csv_values. The kind reader and the file name lookup both rely on ExportKind's order.
 */
#include "app/csv_export.hpp"

#include <algorithm>
#include <array>
#include <vector>

#include "engine/civil_date.hpp"
#include "engine/csv.hpp"
#include "engine/decimal_text.hpp"

namespace kestrune {
namespace {

// Both tables are indexed by ExportKind's value: trades, equity, stats.
constexpr std::array<std::string_view, 3> kKindWords{"trades", "equity", "stats"};
constexpr std::array<std::string_view, 3> kKindFiles{"trades.csv", "equity.csv", "stats.csv"};

// Indexed by ExitReason's value; exit_reason_label gives an empty text for any code past the
// seventh.
constexpr std::array<std::string_view, 7> kExitReasonLabels{
    "profit target", "stop loss", "time exit", "DTE exit", "max days", "expiry", "end of data",
};

// The names of the fifteen texts of stats_csv_values, in their order.
constexpr std::array<std::string_view, 15> kStatsMetrics{
    "trades",           "wins",     "losses",          "win_rate_pct",   "total_pnl",
    "final_equity",     "avg_win",  "avg_loss",        "profit_factor",  "max_drawdown",
    "max_drawdown_pct", "cagr_pct", "max_margin_used", "max_margin_pct", "skipped_entries",
};

constexpr std::array<std::string_view, 10> kTradeColumns{
    "entry_date",  "entry_time", "exit_date",   "exit_time", "exit_reason",
    "entry_value", "exit_value", "commissions", "pnl",       "margin",
};
constexpr std::array<std::string_view, 7> kLegColumns{
    "type", "side", "quantity", "strike", "expiry", "entry_price", "exit_price",
};

void append_two_digits_at_least(std::string& out, std::uint64_t n) {
  // Pads only below ten and never truncates: 7 gives "07", 42 gives "42", 125 gives "125".
  if (n < 10) out += '0';
  out += csv_count_text(n);
}

std::string date_text(std::int32_t day) {
  return iso_date_text(day);
}

std::string money_text(double x) {
  return csv_decimal_text(x, 2);
}

std::string price_text(double x) {
  return csv_decimal_text(x, 4);
}

std::string_view exit_reason_label(ExitReason reason) {
  const auto code = static_cast<std::size_t>(reason);
  return code < kExitReasonLabels.size() ? kExitReasonLabels[code] : std::string_view();
}

// Legs are numbered from 1. With two legs the header ends leg1_type … leg1_exit_price, leg2_type …
// leg2_exit_price, for 10 + 14 = 24 columns.
std::vector<std::string> trades_header(std::size_t legs) {
  std::vector<std::string> header(kTradeColumns.begin(), kTradeColumns.end());
  for (std::size_t n = 1; n <= legs; ++n) {
    for (std::string_view column : kLegColumns) {
      header.push_back("leg" + csv_count_text(n) + "_" + std::string(column));
    }
  }
  return header;
}

void append_leg(const TradeLeg& leg, std::vector<std::string>& row) {
  row.emplace_back(leg.option_type == OptionType::call ? "call" : "put");
  row.emplace_back(leg.side == Side::long_ ? "long" : "short");
  row.push_back(csv_count_text(leg.quantity));
  row.push_back(shortest_decimal_text(leg.strike));
  row.push_back(date_text(leg.expiry));
  row.push_back(price_text(leg.entry_price));
  row.push_back(price_text(leg.exit_price));
}

std::vector<std::string> trade_row(const Trade& trade, std::size_t legs) {
  // Only the exit time carries seconds: minute 615 with second 5 gives "10:15:05", while the entry
  // time stays HH:MM.
  std::string exit_time = time_of_day_text(trade.exit_time.minute_et);
  exit_time += ':';
  append_two_digits_at_least(exit_time, trade.exit_second);
  std::vector<std::string> row{
      date_text(trade.entry_time.date),
      time_of_day_text(trade.entry_time.minute_et),
      date_text(trade.exit_time.date),
      std::move(exit_time),
      std::string(exit_reason_label(trade.reason)),
      money_text(trade.entry_value),
      money_text(trade.exit_value),
      money_text(trade.commissions),
      money_text(trade.pnl),
      money_text(trade.margin),
  };
  row.reserve(kTradeColumns.size() + kLegColumns.size() * legs);
  for (const TradeLeg& leg : trade.legs) append_leg(leg, row);
  // `legs` is the maximum over all trades, so this only pads. A one-leg trade in a two-leg export
  // gets seven empty cells.
  row.resize(kTradeColumns.size() + kLegColumns.size() * legs);
  return row;
}

}  // namespace

json::Read<ExportKind> export_kind_from_json(const json::Value& value, json::Mode mode) {
  // read_enum maps each word to the enumerator at its position in kKindWords.
  return json::read_enum<ExportKind>(value, mode, kKindWords);
}

std::string_view export_file_name(ExportKind kind) {
  // There is no range check, so `kind` must be one of the three enumerators.
  return kKindFiles[static_cast<std::size_t>(kind)];
}

std::string backtest_csv(ExportKind kind, const BacktestResult& result) {
  switch (kind) {
    case ExportKind::trades:
      return trades_csv(result.trades);
    case ExportKind::equity:
      return equity_csv(result.equity_curve);
    case ExportKind::stats:
      return stats_csv(result.stats);
  }
  return stats_csv(result.stats);
}

std::string trades_csv(const std::vector<Trade>& trades) {
  std::size_t legs = 0;
  // With no trades, `legs` stays 0, and only the ten-column header row is written.
  for (const Trade& trade : trades) legs = std::max(legs, trade.legs.size());
  std::string text;
  write_csv_row(trades_header(legs), text);
  for (const Trade& trade : trades) write_csv_row(trade_row(trade, legs), text);
  return text;
}

std::string equity_csv(const std::vector<EquityPoint>& equity_curve) {
  std::string text;
  write_csv_row(std::array<std::string, 3>{"date", "time", "equity"}, text);
  for (const EquityPoint& point : equity_curve) {
    write_csv_row(std::array<std::string, 3>{date_text(point.time.date),
                                             time_of_day_text(point.time.minute_et),
                                             money_text(point.equity)},
                  text);
  }
  return text;
}

std::string stats_csv(const BacktestStats& stats) {
  std::string text;
  write_csv_row(std::array<std::string, 2>{"metric", "value"}, text);
  // Values and kStatsMetrics are paired by position, so both must keep the same fifteen-item
  // order.
  const std::array<std::string, 15> values = stats_csv_values(stats);
  for (std::size_t i = 0; i < values.size(); ++i) {
    write_csv_row(std::array<std::string, 2>{std::string(kStatsMetrics[i]), values[i]}, text);
  }
  return text;
}

std::string sweep_csv(const SweepResult& result) {
  std::string text;
  std::vector<std::string> row(result.axis_labels.begin(), result.axis_labels.end());
  row.insert(row.end(), kStatsMetrics.begin(), kStatsMetrics.end());
  write_csv_row(row, text);
  for (const SweepRun& run : result.runs) {
    row.clear();
    // A run may have more indices than there are axes. Both bounds are checked, and an
    // out-of-range cell is left empty rather than read.
    for (std::size_t axis = 0; axis < run.indices.size(); ++axis) {
      const std::uint64_t index = run.indices[axis];
      const bool inside =
          axis < result.axis_values.size() && index < result.axis_values[axis].size();
      row.push_back(inside ? result.axis_values[axis][index] : std::string());
    }
    // The freshly built statistic texts are moved into the row instead of being copied.
    for (std::string& value : stats_csv_values(run.stats)) row.push_back(std::move(value));
    write_csv_row(row, text);
  }
  return text;
}

std::string time_of_day_text(std::uint16_t minute) {
  std::string text;
  // Hours are not wrapped at 24: minute 1500 gives "25:00".
  append_two_digits_at_least(text, minute / 60);
  text += ':';
  append_two_digits_at_least(text, minute % 60);
  return text;
}

}  // namespace kestrune
