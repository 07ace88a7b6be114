#pragma once
// JSON forms of a back-test's result: a streamed compact writer (results can hold about 100k
// equity points), the error's value tree, and the readers the exports use.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/result.hpp"
#include "json/value.hpp"
#include "json/write.hpp"

namespace kestrune {

std::string_view exit_reason_name(ExitReason reason);

// The whole result as compact JSON text.
std::string backtest_result_json(const BacktestResult& result);

// Appends the member "stats" to the open object.
void backtest_stats_json(json::Writer& out, const BacktestStats& stats);

// Writes {"date":…,"minute_et":…} as the next value.
void timestamp_json(json::Writer& out, std::int32_t date, std::uint16_t minute_et);

// Appends one member whose value is the number, or null when absent or not finite.
void optional_number_field_json(json::Writer& out, std::string_view name,
                                std::optional<double> value);

// {"error": kind} or, for bad_time, {"detail": text, "error": "bad_time"}.
json::Value backtest_error_json(const BacktestError& error);

}  // namespace kestrune
