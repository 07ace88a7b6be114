#pragma once
// Prices and instants from the loosely typed numbers of the service's records. Prices are
// fixed-point integers in units of 1e-9 when they are integers or dotless texts, unscaled when
// they are floats or dotted texts; instants are nanoseconds floored to whole seconds.

#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string_view>
#include <variant>

#include "databento/number_text.hpp"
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

// The fewest fixed-point units whose price is not below 1e9 in size: the limit as a whole
// number, so that the check need not wait for the division.
inline constexpr std::int64_t kUnitsOverPriceLimit = [] {
  std::int64_t below = 0;
  std::int64_t over = std::numeric_limits<std::int64_t>::max();
  while (below < over) {
    const std::int64_t middle = below + (over - below) / 2;
    if (static_cast<double>(middle) / 1e9 < 1e9) {
      below = middle + 1;
    } else {
      over = middle;
    }
  }
  return over;
}();

// price_from_scalar of a text. The service's plain digits are read inline, since every quote
// carries two prices; any other text takes the general way.
inline std::optional<double> price_from_text(std::string_view text) {
  const auto units = read_plain_digits(text);
  if (!units) return price_from_scalar(ScalarView{text});
  // The i64 maximum, which means no price, lies beyond the limit too.
  if (*units >= static_cast<std::uint64_t>(kUnitsOverPriceLimit)) return std::nullopt;
  return static_cast<double>(static_cast<std::int64_t>(*units)) / 1e9;
}

// The first level's bid and ask when both are prices; the other levels are never read.
std::optional<LevelPrices> level_prices(std::span<const Level> levels);

// Whole seconds from a time value: nanoseconds, or a date-time text holding a "T".
std::optional<std::int64_t> instant_from_scalar(const ScalarView& scalar);

// instant_from_scalar of a text, the service's plain digits read inline.
inline std::optional<std::int64_t> instant_from_text(std::string_view text) {
  const auto nanos = read_plain_digits(text);
  if (!nanos) return instant_from_scalar(ScalarView{text});
  if (*nanos > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    return std::nullopt;
  }
  return static_cast<std::int64_t>(*nanos / 1'000'000'000);
}

// `ts_recv`, else the header's `ts_event`.
std::optional<std::int64_t> record_time(const Record& record);

}  // namespace kestrune
