#pragma once
// JSON forms of a back-test's result: a streamed compact writer (results can hold about 100k
// equity points), the error's value tree, and the readers the exports use.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/result.hpp"
#include "json/read.hpp"
#include "json/value.hpp"
#include "json/write.hpp"

namespace kestrune {

std::string_view exit_reason_name(ExitReason reason);

// The whole result as compact JSON text.
std::string backtest_result_json(const BacktestResult& result);

// Appends the member "stats" to the open object.
void backtest_stats_json(const BacktestStats& stats, json::Writer& out);

// Writes {"date":…,"minute_et":…} as the next value.
void timestamp_json(std::int32_t date, std::uint16_t minute_et, json::Writer& out);

// Appends one member whose value is the number, or null when absent or not finite.
void optional_number_field_json(std::string_view name, std::optional<double> value,
                                json::Writer& out);

// {"error": kind} or, for bad_time, {"detail": text, "error": "bad_time"}.
json::Value backtest_error_json(const BacktestError& error);

// Readers of a result sent back for export. A null float statistic reads as NaN, since the
// writer puts null for a non-finite one; every other float must be a number.
json::Read<BacktestResult> backtest_result_from_json(const json::Value& value, json::Mode mode);
json::Read<Trade> trade_from_json(const json::Value& value, json::Mode mode);
json::Read<TradeLeg> trade_leg_from_json(const json::Value& value, json::Mode mode);
json::Read<EquityPoint> equity_point_from_json(const json::Value& value, json::Mode mode);
json::Read<BacktestStats> backtest_stats_from_json(const json::Value& value, json::Mode mode);
json::Read<Timestamp> timestamp_from_json(const json::Value& value, json::Mode mode);
json::Read<ExitReason> exit_reason_from_json(const json::Value& value, json::Mode mode);

}  // namespace kestrune
