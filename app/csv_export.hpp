#pragma once
// The CSV texts of the exports, built whole in memory before any dialog is shown: UTF-8, LF
// after every row (the last too), a header row first.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/result.hpp"
#include "engine/sweep.hpp"
#include "json/read.hpp"
#include "json/value.hpp"

namespace kestrune {

// Which table of a back-test result is exported.
enum class ExportKind : std::uint8_t { trades, equity, stats };

// "trades", "equity" or "stats", or an object naming one of them with the value null.
json::Read<ExportKind> export_kind_from_json(const json::Value& value, json::Mode mode);

// "trades.csv", "equity.csv", "stats.csv".
std::string_view export_file_name(ExportKind kind);

// The chosen table of the result.
std::string backtest_csv(ExportKind kind, const BacktestResult& result);

// One row per trade; leg columns for as many legs as the longest trade has, empty where a
// trade has fewer.
std::string trades_csv(const std::vector<Trade>& trades);
std::string equity_csv(const std::vector<EquityPoint>& equity_curve);
// "metric,value" and the fifteen statistics.
std::string stats_csv(const BacktestStats& stats);

// The axis labels and the fifteen metrics, then one row per run: each axis's value text at the
// run's index (empty when the axis or the index is out of range), then the run's statistics.
std::string sweep_csv(const SweepResult& result);

// HH:MM of a minute of the day, without wrapping at 24 hours.
std::string time_of_day_text(std::uint16_t minute);

}  // namespace kestrune
