#pragma once
// One cached series of the day cache (an option root at one bar interval) and its listing.

#include <cstdint>
#include <optional>
#include <string>

namespace kestrune {

struct SeriesKey {
  std::string option_root;
  std::uint16_t interval_minutes = 0;
  friend bool operator==(const SeriesKey&, const SeriesKey&) = default;
};

struct SeriesSummary {
  SeriesKey key;
  std::string underlying;
  std::uint64_t days = 0;          // day files
  std::uint64_t trading_days = 0;  // day files with quotes
  std::uint64_t bars = 0;
  std::uint64_t quotes = 0;
  std::optional<std::int32_t> first;  // absent when no day holds a bar
  std::optional<std::int32_t> last;
  std::uint64_t bytes = 0;
  friend bool operator==(const SeriesSummary&, const SeriesSummary&) = default;
};

}  // namespace kestrune
