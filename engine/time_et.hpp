#pragma once
// Reads a strategy's "HH:MM" time of day (US Eastern) as a minute of the day.

#include <cstdint>
#include <expected>
#include <string_view>

#include "engine/result.hpp"

namespace kestrune {

// Fails with bad_time carrying the text exactly as given, before trimming.
std::expected<std::uint16_t, BacktestError> parse_time_et(std::string_view text);

}  // namespace kestrune
