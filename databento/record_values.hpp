#pragma once
// Prices and instants from the loosely typed numbers of the service's records. Prices are
// fixed-point integers in units of 1e-9 when they are integers or dotless texts, unscaled when
// they are floats or dotted texts; instants are nanoseconds floored to whole seconds.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <variant>

#include "databento/record.hpp"

namespace kestrune {

// A `Scalar` seen without owning its text, so a line's values can be judged in place.
using ScalarView = std::variant<std::int64_t, double, std::string_view>;

ScalarView scalar_view(const Scalar& scalar);
std::optional<ScalarView> scalar_view(const std::optional<Scalar>& scalar);

struct LevelPrices {
  double bid = 0;
  double ask = 0;
  friend bool operator==(const LevelPrices&, const LevelPrices&) = default;
};

// None for an absent or undefined price, an unreadable text, or a value that is not finite or
// not below 1e9 in size.
std::optional<double> price_from_scalar(const std::optional<ScalarView>& scalar);

// The first level's bid and ask when both are prices; the other levels are never read.
std::optional<LevelPrices> level_prices(std::span<const Level> levels);

// Whole seconds from a time value: nanoseconds, or a date-time text holding a "T".
std::optional<std::int64_t> instant_from_scalar(const ScalarView& scalar);

// `ts_recv`, else the header's `ts_event`.
std::optional<std::int64_t> record_time(const Record& record);

}  // namespace kestrune
